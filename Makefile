# Everyday commands. `make test` and `make run` install the Debian packages they need (as root, or
# through sudo) when some are missing, then build.
SHELL := /bin/bash
JOBS := $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

PACKAGES := g++ make cmake libgtest-dev libbenchmark-dev libcli11-dev libutf8proc-dev \
            qt6-base-dev fonts-dejavu-core myspell-hy icu-devtools clang-14 libclang-rt-14-dev

.PHONY: all deps build test test-asan run fuzz fuzz-smoke bench clean web web-deps test-web

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake --preset default
	cmake --build --preset default -j$(JOBS)

test: build
	ctest --preset default -j$(JOBS)
	$(MAKE) --no-print-directory test-asan
	@if command -v clang++-14 >/dev/null; then $(MAKE) --no-print-directory fuzz-smoke; \
	else echo "clang++-14 not found: fuzz smoke run skipped"; fi
	$(MAKE) --no-print-directory test-web

# The unit tests and the command's tests again, built with AddressSanitizer and UBSan.
test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j$(JOBS)
	ctest --preset asan -j$(JOBS)

# Opens the window; without a display, says so and points to the command.
run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "No display to open the window on; use the command instead, e.g. printf 'Երևան' | ./build/hyconv -f unicode -t iso9985"; \
	elif [ ! -x ./build/gui/hyconv-gui ]; then \
	  echo "hyconv-gui was not built (Qt 6 Widgets not found); use the command ./build/hyconv"; exit 1; \
	else \
	  ./build/gui/hyconv-gui; \
	fi

build-fuzz/fuzz/hyconv_fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j$(JOBS)

# About twenty seconds of fuzzing, part of `make test`.
fuzz-smoke: build-fuzz/fuzz/hyconv_fuzz
	@mkdir -p build-fuzz/corpus
	./build-fuzz/fuzz/hyconv_fuzz -max_total_time=20 -max_len=65536 -print_final_stats=1 \
	  build-fuzz/corpus fuzz/seeds 2>&1 | tail -n 3

# A long fuzzing session; stop it with Ctrl-C.
fuzz: build-fuzz/fuzz/hyconv_fuzz
	@mkdir -p build-fuzz/corpus
	./build-fuzz/fuzz/hyconv_fuzz build-fuzz/corpus fuzz/seeds

bench: build
	./build/bench/hyconv_bench
	./bench/compare.sh

clean:
	rm -rf build build-fuzz build-asan build-web

# ---- The web page and the npm package: the core compiled to WebAssembly ----
# Debian's emscripten (its emcc needs Debian's node-acorn) and Debian's chromium for the
# browser tests; the machine's own Node runs them, Debian's when there is none.
WEB_PACKAGES := emscripten node-acorn chromium

web-deps:
	@missing=$$(for p in $(WEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done; command -v node >/dev/null || echo nodejs npm); \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

# The page in build-web/page/, the npm package in build-web/package/.
web: web-deps
	JOBS=$(JOBS) bash web/build.sh

# The package under Node and the page in headless Chromium, against build/hyconv.
test-web: build web
	cd web && npm ci --no-audit --no-fund --loglevel=error
	cd web && node --test test/*.test.mjs
