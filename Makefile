# Everyday commands. `make test` and `make run` install the Debian packages they need (as root, or
# through sudo) when some are missing, then build.
SHELL := /bin/bash
JOBS := $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)

PACKAGES := g++ make cmake libgtest-dev libbenchmark-dev libcli11-dev libutf8proc-dev \
            qt6-base-dev fonts-dejavu-core myspell-hy icu-devtools clang-14 libclang-rt-14-dev
# The Python module is built and tested with Debian's Python, whatever else is on the PATH;
# python3-icu is the peer of its benchmark; Dask and distributed run the corpus example.
PACKAGES += python3-venv python3-dev python3-wheel python3-pybind11 pybind11-dev \
            python3-pytest python3-icu python3-dask python3-distributed
PYTHON := /usr/bin/python3
PYTHON_VENV := build/python-venv

.PHONY: all deps build test test-asan test-tsan python-module test-python run fuzz fuzz-build fuzz-smoke bench \
        test-arm64 bench-python bench-dask clean web web-deps test-web deb deb-deps test-deb

all: build

# Installs those of the Debian packages $(1) that are missing (apt-get update first).
define install_missing
missing=$$(for p in $(1); do \
  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
done); \
if [ -n "$$missing" ]; then \
  echo "Installing Debian packages:" $$missing; \
  $(SUDO) apt-get update -qq && \
  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
fi
endef

deps:
	@$(call install_missing,$(PACKAGES))

build: deps
	cmake --preset default
	cmake --build --preset default -j$(JOBS)

test: build
	ctest --preset default -j$(JOBS)
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-tsan
	$(MAKE) --no-print-directory test-arm64
	$(MAKE) --no-print-directory test-python
	@if command -v clang++-14 >/dev/null; then $(MAKE) --no-print-directory fuzz-smoke; \
	else echo "clang++-14 not found: fuzz smoke run skipped"; fi
	$(MAKE) --no-print-directory test-web
	$(MAKE) --no-print-directory test-deb

# The unit tests and the command's tests again, built with AddressSanitizer and UBSan.
test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j$(JOBS)
	ctest --preset asan -j$(JOBS)

# The test of many threads sharing the reverses' memos, built with ThreadSanitizer. The address
# space is not randomized for it: this TSan cannot map its shadow beside the kernel's widest
# randomization.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j$(JOBS)
	setarch $$(uname -m) -R ctest --test-dir build-tsan -R '^Threads\.' --output-on-failure

# The library and its unit tests cross-built for arm64 (build-arm64/), where the NEON kernels
# are compiled, and run under qemu-aarch64: each test under the scalar and the NEON kernels,
# for their results (qemu says nothing of their speed). Debian's cross compiler, qemu and the
# arm64 libraries of its multiarch are installed when missing. Left out: the command's tests
# (Cli.*), which run the command, not built here; the consumer project (find_package_consumer),
# which builds for this machine; and the many threads' test
# (Threads.EveryReversePairFromManyThreadsAtOnce), whose bound on resident memory counts qemu's
# own translated code too (and qemu keeps this machine's memory order, not ARM's: test-tsan
# covers the threads).
ARM64_PACKAGES := cmake make g++-aarch64-linux-gnu qemu-user \
                  libgtest-dev:arm64 libgmock-dev:arm64 libutf8proc-dev:arm64
ARM64_EXCLUDE := ^Cli\.|^find_package_consumer$$|^Threads\.EveryReversePairFromManyThreadsAtOnce$$

test-arm64:
	@missing=$$(for p in $(ARM64_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing Debian packages:" $$missing; \
	  dpkg --print-foreign-architectures | grep -qx arm64 || $(SUDO) dpkg --add-architecture arm64; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
	cmake --preset arm64
	cmake --build --preset arm64 -j$(JOBS)
	ctest --test-dir build-arm64 -j$(JOBS) --output-on-failure -E '$(ARM64_EXCLUDE)'

# The Python module, installed offline into a virtual environment that sees Debian's packages
# (pytest, wheel, pybind11), and tested against the command just built.
python-module: build
	@test -x $(PYTHON_VENV)/bin/python || $(PYTHON) -m venv --system-site-packages $(PYTHON_VENV)
	HYCONV_BUILD_JOBS=$(JOBS) $(PYTHON_VENV)/bin/pip install --quiet --no-index \
	  --no-build-isolation --no-deps --force-reinstall ./python

# Among them: the wheel built offline and installed into an environment of its own, and the Dask
# example on a local cluster of two workers over a corpus of 300 files.
test-python: python-module
	cd python && HYCONV_COMMAND=$(CURDIR)/build/hyconv HYCONV_BUILD_JOBS=$(JOBS) \
	  $(CURDIR)/$(PYTHON_VENV)/bin/python -m pytest -q -p no:cacheprovider

# Opens the window; without a display, says so and points to the command.
run: build
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "No display to open the window on; use the command instead, e.g. printf 'Երևան' | ./build/hyconv -f unicode -t iso9985"; \
	elif [ ! -x ./build/gui/hyconv-gui ]; then \
	  echo "hyconv-gui was not built (Qt 6 Widgets not found); use the command ./build/hyconv"; exit 1; \
	else \
	  ./build/gui/hyconv-gui; \
	fi

# ---- Fuzzing: libFuzzer targets built with clang 14, address and undefined-behaviour sanitizers ----
# hyconv_fuzz_pair tries one pair and one way of feeding an input (a thousand a second and more);
# hyconv_fuzz_all runs every pair and every way on each input (a few a second). Both check
# against the whole-text conversion of UTF-16 units, under the tier of kernels the input chooses
# (the run's, the scalar one, or another the processor has). Seeds: the test tables' texts (fuzz/make_seeds.py), fuzz/seeds, and the
# 64 KiB texts of fuzz/large, which run once each; the fuzzing itself keeps to short inputs.
FUZZ_SECONDS ?= 600
FUZZ := ./build-fuzz/fuzz
FUZZ_SEEDS := build-fuzz/seeds
FUZZ_CORPUS := build-fuzz/corpus
FUZZ_OUT := build-fuzz/reports
# Reports and the inputs of findings go to $(FUZZ_OUT).
FUZZ_ARTIFACTS := -artifact_prefix=$(FUZZ_OUT)/
FUZZ_FLAGS := $(FUZZ_ARTIFACTS) -max_len=4096 -print_final_stats=1
FUZZ_PAIR_INPUTS := $(FUZZ_CORPUS)/pair $(FUZZ_SEEDS)/texts $(FUZZ_SEEDS)/documents fuzz/seeds
FUZZ_ALL_INPUTS := $(FUZZ_CORPUS)/all $(FUZZ_SEEDS)/documents fuzz/seeds

# $(call fuzz-quiet,NAME,COMMAND): runs a fuzzer with its report in $(FUZZ_OUT)/NAME.log and
# shows its figures (coverage, inputs a second), or on a finding enough of the report for the
# stack, and fails. The fuzzer's own status counts, not that of a pipe's last command.
define fuzz-quiet
@echo '$(2)'; $(2) >$(FUZZ_OUT)/$(1).log 2>&1; status=$$?; \
if [ $$status -eq 0 ]; then grep -E 'INITED|DONE|^stat::|^Done|^Executed' $(FUZZ_OUT)/$(1).log; \
else tail -n 100 $(FUZZ_OUT)/$(1).log; \
  echo "fuzz finding: the whole report is $(FUZZ_OUT)/$(1).log"; fi; \
exit $$status
endef
# The same, the report shown as it comes.
define fuzz-loud
set -o pipefail; $(2) 2>&1 | tee $(FUZZ_OUT)/$(1).log
endef

fuzz-build: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j$(JOBS)
	$(PYTHON) fuzz/make_seeds.py $(FUZZ_SEEDS)
	@mkdir -p $(FUZZ_CORPUS)/pair $(FUZZ_CORPUS)/all $(FUZZ_OUT)

# About twenty-five seconds, part of `make test`: the 64 KiB texts once through every pair and
# way, then fifteen seconds of the quick target. A finding fails the run.
fuzz-smoke: fuzz-build
	$(call fuzz-quiet,large,$(FUZZ)/hyconv_fuzz_all $(FUZZ_ARTIFACTS) fuzz/large/*)
	$(call fuzz-quiet,pair-smoke,$(FUZZ)/hyconv_fuzz_pair -max_total_time=15 $(FUZZ_FLAGS) \
	  $(FUZZ_PAIR_INPUTS))

# A long session: FUZZ_SECONDS for each target (make fuzz FUZZ_SECONDS=3600).
fuzz: fuzz-build
	$(call fuzz-loud,large,$(FUZZ)/hyconv_fuzz_all $(FUZZ_ARTIFACTS) fuzz/large/*)
	$(call fuzz-loud,pair,$(FUZZ)/hyconv_fuzz_pair -max_total_time=$(FUZZ_SECONDS) $(FUZZ_FLAGS) \
	  $(FUZZ_PAIR_INPUTS))
	$(call fuzz-loud,all,$(FUZZ)/hyconv_fuzz_all -max_total_time=$(FUZZ_SECONDS) $(FUZZ_FLAGS) \
	  $(FUZZ_ALL_INPUTS))

bench: build
	./build/bench/hyconv_bench
	./bench/compare.sh
	$(MAKE) --no-print-directory bench-python

# hyconv.convert against ICU's transliterators in Python, on the same text.
bench-python: python-module
	$(PYTHON_VENV)/bin/python python/bench/bench_icu.py

# The Dask example with 1 and 2 local workers against the command in a shell loop, on a corpus
# of 2000 generated files (about 310 MB, in build/dask-bench).
bench-dask: python-module
	HYCONV_COMMAND=$(CURDIR)/build/hyconv $(PYTHON_VENV)/bin/python python/bench/bench_dask.py

clean:
	rm -rf build build-fuzz build-asan build-arm64 build-web build-deb python/build python/src/hyconv.egg-info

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

# ---- Debian packages: hyconv, hyconv-gui, libhyconv1, libhyconv-dev ----
# Built by CPack in build-deb/ (a build of its own, installed under /usr, with Debian's hardening
# flags and without the tests), written to build-deb/packages/. Debian's tools check them:
# dpkg-shlibdeps writes their Depends, and test-deb unpacks each and runs lintian, appstreamcli
# and desktop-file-validate over them.
DEB_PACKAGES := dpkg-dev file binutils pkgconf scdoc lintian appstream desktop-file-utils \
                man-db bsdextrautils bash-completion zsh fish
DEB_BUILD := build-deb

deb-deps:
	@$(call install_missing,$(DEB_PACKAGES))

# Debian's compiler flags, less its -g (no debug package is made) and -O2 (the build type's -O3).
deb: deps deb-deps
	@export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cxxflags="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS | sed -e 's/-g //; s/-O2 //')"; \
	ldflags="$$(dpkg-buildflags --get LDFLAGS)"; \
	set -x; cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DHYCONV_BUILD_TESTS=OFF -DHYCONV_BUILD_BENCH=OFF -DHYCONV_BUILD_SHARED=ON \
	  -DCMAKE_CXX_FLAGS="$$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$$ldflags" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$$ldflags" >/dev/null
	cmake --build $(DEB_BUILD) -j$(JOBS)
	rm -rf $(DEB_BUILD)/packages
	cd $(DEB_BUILD) && cpack -G DEB >/dev/null
	@echo "Debian packages in $(DEB_BUILD)/packages:"; \
	for f in $(DEB_BUILD)/packages/*.deb; do printf '  %-40s %8s bytes\n' $$(basename $$f) $$(stat -c %s $$f); done

# The completions of bash, zsh and fish against the command, and the manual page against its
# --help, then the packages.
test-deb: deb
	bash tests/completion_test.sh $(DEB_BUILD)/hyconv completions doc/hyconv.1.scd
	tests/deb_test.sh $(DEB_BUILD)/packages
