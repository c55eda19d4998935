// hyconv._hyconv: the core's conversions for Python strings and bytes.
//
// A str is handed to the core as UTF-16, the form the core walks: characters beyond the Basic
// Multilingual Plane become surrogate pairs on the way in and are joined again on the way out.
// ArmSCII-8 text in a str is one character per byte, U+0000 to U+00FF (what bytes.decode("latin-1")
// gives). Bytes are handed over as they are: ArmSCII-8 raw, every other scheme UTF-8.
#include <Python.h>
#include <pybind11/pybind11.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hyconv/hyconv.hpp"

namespace py = pybind11;
using hyconv::Scheme;

namespace {

// From this many units or bytes on, a conversion runs without the GIL. Below it, giving the GIL
// up and taking it back costs more than the work, and with busy threads about, taking it back can
// wait for a whole switch interval.
constexpr std::size_t kReleaseGilFrom = std::size_t{1} << 14;

// The exception classes of hyconv._errors, kept for the life of the process.
PyObject* gNoConversion = nullptr;
PyObject* gInvalidUtf8 = nullptr;

std::string token(Scheme s) { return std::string(hyconv::info(s).token); }

Scheme schemeArg(const py::str& name) {
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(name.ptr(), &size);
  if (utf8 == nullptr) throw py::error_already_set();
  if (auto s = hyconv::schemeFromToken(std::string_view(utf8, static_cast<std::size_t>(size))))
    return *s;
  throw py::value_error("unknown scheme '" + std::string(utf8, static_cast<std::size_t>(size)) +
                        "' (known: " + hyconv::tokenList() + ")");
}

// Sets NoConversion as the pending Python error, with the message the command gives: it names
// what the source offers.
void setNoConversion(Scheme from, Scheme to) {
  std::string targets;
  for (const hyconv::Pair& p : hyconv::pairs()) {
    if (p.from != from) continue;
    if (!targets.empty()) targets += ", ";
    targets += token(p.to);
  }
  std::string message = "no conversion from " + token(from) + " to " + token(to) + "; " +
                        (targets.empty() ? token(from) + " is never a source"
                                         : "from " + token(from) + " there are: " + targets);
  py::object error = py::reinterpret_borrow<py::object>(gNoConversion)(message, token(from),
                                                                        token(to));
  PyErr_SetObject(gNoConversion, error.ptr());
}

[[noreturn]] void raiseNoConversion(Scheme from, Scheme to) {
  setNoConversion(from, to);
  throw py::error_already_set();
}

std::pair<Scheme, Scheme> pairArgs(const py::str& fromName, const py::str& toName) {
  const Scheme from = schemeArg(fromName);
  const Scheme to = schemeArg(toName);
  if (hyconv::findPair(from, to) == nullptr) raiseNoConversion(from, to);
  return {from, to};
}

// ---- str <-> UTF-16 ----

// The units of a str. For an ArmSCII-8 source every character must be a byte value.
std::u16string toUnits(const py::str& text, bool byteText) {
  PyObject* s = text.ptr();
#if PY_VERSION_HEX < 0x030C0000
  if (PyUnicode_READY(s) != 0) throw py::error_already_set();
#endif
  const std::size_t n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(s));
  const int kind = PyUnicode_KIND(s);
  const void* data = PyUnicode_DATA(s);
  if (byteText && kind != PyUnicode_1BYTE_KIND) {
    for (std::size_t i = 0; i < n; ++i) {
      const Py_UCS4 c = PyUnicode_READ(kind, data, i);
      if (c > 0xFF) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
        throw py::value_error("ArmSCII-8 text in a str holds one character per byte, U+0000 to "
                              "U+00FF; found " + std::string(hex) + " at index " +
                              std::to_string(i) + " (for raw bytes use convert_bytes)");
      }
    }
  }
  std::u16string units;
  switch (kind) {
    case PyUnicode_1BYTE_KIND: {
      const auto* p = static_cast<const Py_UCS1*>(data);
      units.resize(n);
      for (std::size_t i = 0; i < n; ++i) units[i] = p[i];
      break;
    }
    case PyUnicode_2BYTE_KIND:
      units.assign(static_cast<const char16_t*>(data), n);
      break;
    default: {
      const auto* p = static_cast<const Py_UCS4*>(data);
      std::size_t astral = 0;
      for (std::size_t i = 0; i < n; ++i) astral += p[i] > 0xFFFF;
      units.resize(n + astral);
      char16_t* w = units.data();
      for (std::size_t i = 0; i < n; ++i) {
        const Py_UCS4 c = p[i];
        if (c > 0xFFFF) {
          *w++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
          *w++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
          *w++ = static_cast<char16_t>(c);
        }
      }
    }
  }
  return units;
}

// A str of UTF-16 units: a high surrogate followed by a low one is one character; a surrogate
// without its partner stays a code point of its own, so nothing is lost.
py::str fromUnits(std::u16string_view units) {
  const std::size_t n = units.size();
  bool surrogates = false;
  for (char16_t u : units) surrogates |= (u & 0xF800) == 0xD800;
  PyObject* s = nullptr;
  if (!surrogates) {
    s = PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, units.data(),
                                  static_cast<Py_ssize_t>(n));
  } else {
    std::vector<Py_UCS4> chars;
    chars.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const char16_t u = units[i];
      if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 &&
          units[i + 1] < 0xE000) {
        chars.push_back(0x10000 + ((Py_UCS4{u} - 0xD800) << 10) + (units[i + 1] - 0xDC00));
        ++i;
      } else {
        chars.push_back(u);
      }
    }
    s = PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, chars.data(),
                                  static_cast<Py_ssize_t>(chars.size()));
  }
  if (s == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

// ---- bytes ----

// The bytes of a bytes-like object. A bytes object is immutable and is read in place; any other
// buffer (a bytearray, a memoryview) is copied first, since another thread could change it while
// the conversion runs without the GIL.
class ByteInput {
 public:
  explicit ByteInput(const py::buffer& data) {
    if (PyBytes_Check(data.ptr())) {
      view_ = std::string_view(PyBytes_AS_STRING(data.ptr()),
                               static_cast<std::size_t>(PyBytes_GET_SIZE(data.ptr())));
      return;
    }
    Py_buffer buffer;
    if (PyObject_GetBuffer(data.ptr(), &buffer, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    copy_.assign(static_cast<const char*>(buffer.buf), static_cast<std::size_t>(buffer.len));
    PyBuffer_Release(&buffer);
    view_ = copy_;
  }
  std::string_view view() const { return view_; }

 private:
  std::string copy_;
  std::string_view view_;
};

py::bytes toBytes(const std::string& s) { return py::bytes(s.data(), s.size()); }

hyconv::InvalidUtf8Policy policyArg(const std::string& errors) {
  if (errors == "strict") return hyconv::InvalidUtf8Policy::Stop;
  if (errors == "replace") return hyconv::InvalidUtf8Policy::Replace;
  throw py::value_error("errors must be 'strict' or 'replace', not '" + errors + "'");
}

// ---- running the core ----

// Runs `work` without the GIL when the input is large.
template <class Work>
void run(std::size_t size, Work&& work) {
  std::optional<py::gil_scoped_release> release;
  if (size >= kReleaseGilFrom) release.emplace();
  work();
}

// Runs `work` with a converter's lock held, and without the GIL when the input is large or
// another thread is using the converter. The lock is never waited for while the GIL is held: the
// thread holding the lock may need the GIL to finish.
template <class Work>
void runLocked(std::mutex& busy, std::size_t size, Work&& work) {
  std::unique_lock<std::mutex> lock(busy, std::try_to_lock);
  if (lock.owns_lock() && size < kReleaseGilFrom) {
    work();
    return;
  }
  py::gil_scoped_release release;
  if (!lock.owns_lock()) lock.lock();
  work();
}

py::str convertText(const py::str& fromName, const py::str& toName, const py::str& text) {
  const auto [from, to] = pairArgs(fromName, toName);
  const std::u16string units = toUnits(text, hyconv::isByteScheme(from));
  std::u16string out;
  run(units.size(), [&] { out = hyconv::convert(from, to, units); });
  return fromUnits(out);
}

py::bytes convertBytes(const py::str& fromName, const py::str& toName, const py::buffer& data,
                       const std::string& errors) {
  const auto [from, to] = pairArgs(fromName, toName);
  const hyconv::InvalidUtf8Policy policy = policyArg(errors);
  const ByteInput input(data);
  std::string out;
  run(input.view().size(), [&] {
    hyconv::ByteStreamConverter converter(from, to, policy);
    converter.feed(input.view(), out);
    converter.finish(out);
  });
  return toBytes(out);
}

py::tuple detectBytes(const py::buffer& data) {
  const ByteInput input(data);
  hyconv::Detection d;
  run(input.view().size(), [&] { d = hyconv::detect(input.view()); });
  return py::make_tuple(std::string(d.token()), d.confidence);
}

// ---- streaming ----

class Converter {
 public:
  Converter(const py::str& fromName, const py::str& toName)
      : schemes_(pairArgs(fromName, toName)), core_(schemes_.first, schemes_.second) {}

  py::str feed(const py::str& text) {
    const std::u16string units = checkedUnits(text);
    std::u16string out;
    runLocked(busy_, units.size(), [&] {
      takePending(out);
      core_.feed(units, out);
      // The core may stop between the two units of a surrogate pair; the str of this piece
      // ends before the pair, which comes whole with the next piece.
      if (!out.empty() && out.back() >= 0xD800 && out.back() < 0xDC00) {
        pending_ = out.back();
        out.pop_back();
      }
    });
    return fromUnits(out);
  }
  py::str finish() {
    std::u16string out;
    runLocked(busy_, 0, [&] {
      takePending(out);
      core_.finish(out);
    });
    return fromUnits(out);
  }
  py::str convert(const py::str& text) {
    const std::u16string units = checkedUnits(text);
    std::u16string out;
    runLocked(busy_, units.size(), [&] {
      dropText();
      core_.feed(units, out);
      core_.finish(out);
    });
    return fromUnits(out);
  }
  void reset() {
    runLocked(busy_, 0, [&] { dropText(); });
  }
  std::size_t leftOut() {
    std::size_t n = 0;
    runLocked(busy_, 0, [&] { n = core_.leftOut(); });
    return n;
  }
  std::string from() const { return token(schemes_.first); }
  std::string to() const { return token(schemes_.second); }

 private:
  // Like the core after bad input, the converter starts a new text after a str that an ArmSCII-8
  // source cannot hold.
  std::u16string checkedUnits(const py::str& text) {
    try {
      return toUnits(text, hyconv::isByteScheme(schemes_.first));
    } catch (const py::value_error&) {
      reset();
      throw;
    }
  }

  void takePending(std::u16string& out) {
    if (pending_ != 0) out.push_back(pending_);
    pending_ = 0;
  }
  void dropText() {
    core_.reset();
    pending_ = 0;
  }

  std::pair<Scheme, Scheme> schemes_;
  hyconv::StreamConverter core_;
  char16_t pending_ = 0;  // a high surrogate held back from the last piece's output
  std::mutex busy_;
};

class ByteConverter {
 public:
  ByteConverter(const py::str& fromName, const py::str& toName, const std::string& errors)
      : schemes_(pairArgs(fromName, toName)),
        core_(schemes_.first, schemes_.second, policyArg(errors)) {}

  py::bytes feed(const py::buffer& data) {
    const ByteInput input(data);
    std::string out;
    runLocked(busy_, input.view().size(), [&] { core_.feed(input.view(), out); });
    return toBytes(out);
  }
  py::bytes finish() {
    std::string out;
    runLocked(busy_, 0, [&] { core_.finish(out); });
    return toBytes(out);
  }
  py::bytes convert(const py::buffer& data) {
    const ByteInput input(data);
    std::string out;
    runLocked(busy_, input.view().size(), [&] {
      core_.reset();
      core_.feed(input.view(), out);
      core_.finish(out);
    });
    return toBytes(out);
  }
  void reset() {
    runLocked(busy_, 0, [&] { core_.reset(); });
  }
  std::size_t leftOut() {
    std::size_t n = 0;
    runLocked(busy_, 0, [&] { n = core_.leftOut(); });
    return n;
  }
  std::size_t replaced() {
    std::size_t n = 0;
    runLocked(busy_, 0, [&] { n = core_.replaced(); });
    return n;
  }
  std::size_t lost() {
    std::size_t n = 0;
    runLocked(busy_, 0, [&] { n = core_.lost(); });
    return n;
  }
  std::string from() const { return token(schemes_.first); }
  std::string to() const { return token(schemes_.second); }

 private:
  std::pair<Scheme, Scheme> schemes_;
  hyconv::ByteStreamConverter core_;
  std::mutex busy_;
};

// What an input fed in pieces reads as.
class Detector {
 public:
  void feed(const py::buffer& data) {
    const ByteInput input(data);
    runLocked(busy_, input.view().size(), [&] { core_.feed(input.view()); });
  }
  py::tuple finish() {
    hyconv::Detection d;
    runLocked(busy_, 0, [&] { d = core_.finish(); });
    return py::make_tuple(std::string(d.token()), d.confidence);
  }
  // For the command: the verdict so far (or, at the end, of the whole) with the closest
  // candidates, and whether what was fed settles the source.
  py::tuple verdict(bool atEnd) {
    hyconv::Detection d;
    runLocked(busy_, 0, [&] { d = atEnd ? core_.finish() : core_.result(); });
    py::list closest;
    for (const Scheme s : d.closest) closest.append(token(s));
    return py::make_tuple(std::string(d.token()), d.confidence, closest);
  }
  bool settled() {
    bool yes = false;
    runLocked(busy_, 0, [&] { yes = core_.settled(); });
    return yes;
  }

 private:
  hyconv::Detector core_;
  std::mutex busy_;
};

template <class C>
std::string reprOf(const char* name, C& c) {
  return "<hyconv." + std::string(name) + " " + c.from() + " -> " + c.to() + ">";
}

}  // namespace

PYBIND11_MODULE(_hyconv, m) {
  m.doc() = "The native half of hyconv; use the hyconv package.";

  py::module_ errors = py::module_::import("hyconv._errors");
  gNoConversion = py::object(errors.attr("NoConversion")).release().ptr();
  gInvalidUtf8 = py::object(errors.attr("InvalidUtf8")).release().ptr();
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const hyconv::NoConversion& e) {
      setNoConversion(e.from(), e.to());
    } catch (const hyconv::InvalidUtf8& e) {
      py::object error = py::reinterpret_borrow<py::object>(gInvalidUtf8)(
          std::string(e.what()), e.offset());
      PyErr_SetObject(gInvalidUtf8, error.ptr());
    }
  });

  m.attr("__version__") = std::string(hyconv::kVersion);

  m.def(
      "kernels", [] { return std::string(hyconv::kernelTier()); },
      "The kernels in use: \"avx512\" or \"scalar\" (HYCONV_KERNELS asks for one).");
  m.def(
      "has_kernels", [](const std::string& tier) { return hyconv::hasKernelTier(tier); },
      py::arg("tier"), "Whether this processor has a tier of kernels.");

  m.def(
      "schemes",
      [] {
        py::list list;
        for (const hyconv::SchemeInfo& s : hyconv::schemes()) list.append(std::string(s.token));
        return list;
      },
      "The scheme tokens, in the core's order: armscii8, unicode, vemor, hubschmann-meillet,\n"
      "iso9985, iso9985-rfc1345, ala-lc, ala-lc-rfc1345, bgn-pcgn, ala-lc-2022, bgn-pcgn-1981,\n"
      "then the sources of misread text: armscii8-as-cp1252, armscii8-as-cp1251,\n"
      "utf8-as-cp1252, utf8-as-cp1251, utf16.\n"
      "Every function also takes the command's aliases (hm, bgn, iso, alalc, alalc-2022,\n"
      "bgn-1981, utf8, armscii-8, ...), in any case.");

  m.def(
      "describe",
      [](const py::str& name) { return std::string(hyconv::info(schemeArg(name)).description); },
      py::arg("scheme"),
      "What a scheme is, in one line with an example, as the command's --list gives it. Takes\n"
      "a token or an alias, in any case; ValueError for a name that is neither.");

  // A scheme's token from a token or an alias, for the command; ValueError for neither.
  m.def("_token", [](const py::str& name) { return token(schemeArg(name)); });

  // The menu captions of each scheme, (From, To), for the command's --list.
  m.def("_menu_captions", [] {
    py::dict captions;
    for (const hyconv::SchemeInfo& s : hyconv::schemes())
      captions[py::str(std::string(s.token))] =
          py::make_tuple(std::string(s.fromCaption), std::string(s.toCaption));
    return captions;
  });

  m.def(
      "pairs",
      [] {
        py::list list;
        for (const hyconv::Pair& p : hyconv::pairs())
          list.append(py::make_tuple(token(p.from), token(p.to)));
        return list;
      },
      "The conversion pairs as (from, to) tokens, in dispatch order: the window's 28, those of\n"
      "the schemes that follow today's published tables, then the misread sources'.");

  m.def("convert", &convertText, py::arg("from_"), py::arg("to"), py::arg("text"),
        "Converts a whole str. ArmSCII-8 text, on either side, is one character per byte\n"
        "(U+0000 to U+00FF), as bytes.decode('latin-1') gives it. Characters beyond the Basic\n"
        "Multilingual Plane count as two units, a surrogate pair, as at the command line.\n\n"
        "Raises ValueError for an unknown scheme or a character above U+00FF in ArmSCII-8\n"
        "text, NoConversion for a pair with no conversion.");

  m.def("convert_bytes", &convertBytes, py::arg("from_"), py::arg("to"), py::arg("data"),
        py::arg("errors") = "strict",
        "Converts whole bytes as the command does: ArmSCII-8 raw, every other scheme UTF-8; a\n"
        "UTF-8 byte order mark at the start is dropped. data is any bytes-like object.\n\n"
        "errors='strict' raises InvalidUtf8 (with .offset, in bytes) at the first ill-formed\n"
        "sequence; errors='replace' writes U+FFFD for each one and goes on.");

  m.def("detect", &detectBytes, py::arg("data"),
        "What a whole input reads as, as the command's --detect: (token, confidence), the token\n"
        "of the source (unicode, armscii8, a misread form such as utf8-as-cp1252, utf16, or a\n"
        "Latin scheme) or 'unknown' where no reading looks Armenian (English prose, binary\n"
        "data, too little text); confidence from 0 to 1. data is any bytes-like object.");

  py::class_<Converter>(m, "Converter",
                        "Converts a str fed in pieces. The output equals convert() of the whole\n"
                        "text, however it is cut. After finish() the converter is ready for a\n"
                        "new text. One converter may be shared by threads: calls take turns.")
      .def(py::init<const py::str&, const py::str&>(), py::arg("from_"), py::arg("to"))
      .def("feed", &Converter::feed, py::arg("text"),
           "Converts a piece; returns what can be converted so far. After "
           "an error the\nconverter drops the text and is ready for a new one.")
      .def("finish", &Converter::finish,
           "Ends the text and returns the rest.")
      .def("convert", &Converter::convert, py::arg("text"),
           "Converts a whole text on its own, as feed() then finish(): "
           "a text begun with\nfeed() and not finished is dropped.")
      .def("reset", &Converter::reset,
           "Drops the text being converted; the counts stay.")
      .def_property_readonly("left_out", &Converter::leftOut,
                             "Characters with no ArmSCII-8 code that an ArmSCII-8 target left "
                             "out, since the\nconverter was made (a surrogate pair counts once).")
      .def_property_readonly("from_", &Converter::from, "The source scheme's token.")
      .def_property_readonly("to", &Converter::to, "The target scheme's token.")
      .def("__repr__", [](Converter& c) { return reprOf("Converter", c); });

  py::class_<ByteConverter>(m, "ByteConverter",
                            "Converts bytes fed in pieces, as the command does: ArmSCII-8 raw,\n"
                            "every other scheme UTF-8. The output equals convert_bytes() of the\n"
                            "whole text, however it is cut, even inside a UTF-8 sequence.")
      .def(py::init<const py::str&, const py::str&, const std::string&>(), py::arg("from_"),
           py::arg("to"), py::arg("errors") = "strict")
      .def("feed", &ByteConverter::feed, py::arg("data"),
           "Converts a piece of any bytes-like object. InvalidUtf8's "
           "offset counts from the\nfirst byte of the text; after it the converter drops the "
           "text and is ready for\na new one.")
      .def("finish", &ByteConverter::finish,
           "Ends the text and returns the rest; InvalidUtf8 if it ends "
           "inside a sequence.")
      .def("convert", &ByteConverter::convert, py::arg("data"),
           "Converts a whole text on its own, as feed() then "
           "finish().")
      .def("reset", &ByteConverter::reset,
           "Drops the text being converted; the counts stay.")
      .def_property_readonly("left_out", &ByteConverter::leftOut,
                             "Characters with no ArmSCII-8 code that an ArmSCII-8 target left "
                             "out, since the\nconverter was made (a surrogate pair counts once).")
      .def_property_readonly("replaced", &ByteConverter::replaced,
                             "Ill-formed UTF-8 sequences replaced by U+FFFD under "
                             "errors='replace', since the\nconverter was made.")
      .def_property_readonly("lost", &ByteConverter::lost,
                             "Characters of a misread source that could not come back (a byte "
                             "an earlier\ndecoder wrote as '?', bytes that make no character), "
                             "written as U+FFFD.")
      .def_property_readonly("from_", &ByteConverter::from, "The source scheme's token.")
      .def_property_readonly("to", &ByteConverter::to, "The target scheme's token.")
      .def("__repr__", [](ByteConverter& c) { return reprOf("ByteConverter", c); });

  py::class_<Detector>(m, "Detector",
                       "What an input fed in pieces reads as, as detect() of the whole; memory\n"
                       "stays flat. After finish() it starts a new input.")
      .def(py::init<>())
      .def("feed", &Detector::feed, py::arg("data"), "Reads a piece of any bytes-like object.")
      .def("finish", &Detector::finish,
           "Ends the input: (token, confidence), as detect() gives them.")
      .def("_verdict", &Detector::verdict, py::arg("at_end"))
      .def("_settled", &Detector::settled);
}
