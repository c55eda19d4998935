// One pair, one way of feeding, on each input (fuzz_input.hpp says which byte chooses what), so
// that a run tries a thousand inputs a second and more. Every way checks its result against the
// whole-text conversion of UTF-16 units; the slow target (fuzz_all.cpp) runs them all at once.
// The byte converters are kept from one input to the next (see byteConverter).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.hpp"
#include "hyconv/hyconv.h"
#include "hyconv/hyconv.hpp"

namespace {

using hyconv::Scheme;
using namespace hyconv::fuzz;

enum class Way {
  UnitsWhole,         // StreamConverter given the text in one piece; dropped mid-text; moved from
  UnitsStreamed,      // StreamConverter in pieces, twice on one converter
  BytesWhole,         // convertBytes, and a ByteStreamConverter given one piece; dropped mid-text
  BytesStreamed,      // ByteStreamConverter in pieces, twice on one converter
  AnyBytesStopping,   // the input's bytes as they are; after an error the converter goes on
  AnyBytesReplacing,  // the same under InvalidUtf8Policy::Replace, in pieces and whole
  CStopping,          // the C interface on the input's bytes, into buffers of the promised size
  CReplacing,         // the same with HYCONV_REPLACE_INVALID
};

enum class Form {
  Text,       // the text; from ArmSCII-8, the same text in ArmSCII-8
  Raw,        // the text's bytes, each as the unit of its value
  Units,      // the text's units whatever the source, even units beyond a byte into ArmSCII-8
  MarkFirst,  // U+FEFF, then the text: at the byte level a signature, which is dropped
};

struct Input {
  std::size_t index;  // of the pair in bytePairs()
  const hyconv::Pair& pair;
  bool bytesIn, bytesOut;
  Form form;
  std::string_view body;
  Cuts& cuts;
};

// The byte converters live for the whole run, one for each pair, policy and kernel tier (a
// converter picks its road by the kernels when it is made), and start each input after a reset:
// under the sanitizers, making one (its working buffers) costs far more than converting a short
// text, and a converter that converts every new text as a new one would is promised anyway. So a
// finding that its input alone does not repeat was left by an earlier one.
std::size_t keptIndex(const Input& in, bool replace) {
  const bool vectors = hyconv::simd::kernels().tier != hyconv::simd::Tier::Scalar;
  return (in.index * 2 + replace) * 2 + vectors;
}

hyconv::ByteStreamConverter& byteConverter(const Input& in, hyconv::InvalidUtf8Policy policy) {
  using Kept = std::unique_ptr<hyconv::ByteStreamConverter>;
  static std::vector<Kept> kept(4 * hyconv::pairs().size());
  Kept& c = kept[keptIndex(in, policy == hyconv::InvalidUtf8Policy::Replace)];
  if (!c) c = std::make_unique<hyconv::ByteStreamConverter>(in.pair.from, in.pair.to, policy);
  c->reset();
  return *c;
}

struct CClose {
  void operator()(hyconv_converter* c) const { hyconv_close(c); }
};

hyconv_converter* cConverter(const Input& in, bool replace) {
  using Kept = std::unique_ptr<hyconv_converter, CClose>;
  static std::vector<Kept> kept(4 * hyconv::pairs().size());
  Kept& c = kept[keptIndex(in, replace)];
  if (!c) {
    hyconv_converter* made = nullptr;
    check(hyconv_open(static_cast<int>(in.pair.from), static_cast<int>(in.pair.to),
                      replace ? HYCONV_REPLACE_INVALID : 0u, &made) == HYCONV_OK,
          "hyconv_open");
    c.reset(made);
  }
  hyconv_reset(c.get());
  return c.get();
}

// The text to convert in the chosen form. At the byte level an ArmSCII-8 source holds bytes
// only: there Units means Text.
std::u16string textOf(const Input& in, bool byteLevel) {
  const Form form = in.bytesIn && byteLevel && in.form == Form::Units ? Form::Text : in.form;
  if (form == Form::Raw) return rawUnits(in.body);
  std::u16string text = unitsOf(in.body);
  if (in.bytesIn && form != Form::Units)
    text = hyconv::convert(Scheme::Unicode, Scheme::ArmSCII8, text);
  if (form == Form::MarkFirst && !in.bytesIn) text.insert(text.begin(), 0xFEFF);
  return text;
}

// What the byte faces must make of `bytes`: UTF-8 read by the reference reader (ArmSCII-8 a
// unit a byte), then the rule walk.
struct ByteReference {
  std::string out;
  std::size_t leftOut = 0;
  std::size_t replaced = 0;
  std::size_t firstError = SIZE_MAX;
};

ByteReference referenceOf(const Input& in, std::string_view bytes) {
  ByteReference r;
  Utf8Read read;
  if (in.bytesIn)
    read.units = rawUnits(bytes);
  else
    read = readUtf8(bytes);
  r.out = bytesOf(hyconv::convert(in.pair.from, in.pair.to, read.units, &r.leftOut), in.bytesOut);
  r.replaced = read.replaced;
  r.firstError = read.firstError;
  return r;
}

void unitsWhole(const Input& in) {
  const std::u16string text = textOf(in, false);
  std::size_t leftOut = 0;
  const std::u16string whole = hyconv::convert(in.pair.from, in.pair.to, text, &leftOut);
  hyconv::StreamConverter c(in.pair.from, in.pair.to);
  std::u16string out;
  c.feed(text, out);
  c.finish(out);
  check(out == whole, "stream in one piece against convert");
  check(c.leftOut() == leftOut, "left-out count in one piece");

  // Dropped mid-text, the converter starts the next text afresh; so does a moved-from one.
  out.clear();
  c.feed(std::u16string_view(text).substr(0, in.cuts.next()), out);
  c.reset();
  out.clear();
  c.feed(text, out);
  c.finish(out);
  check(out == whole, "stream after reset mid-text");
  hyconv::StreamConverter moved(std::move(c));
  check(streamed(c, text, in.cuts) == whole, "moved-from stream");
  check(streamed(moved, text, in.cuts) == whole, "moved-to stream");
}

void unitsStreamed(const Input& in) {
  const std::u16string text = textOf(in, false);
  std::size_t leftOut = 0;
  const std::u16string whole = hyconv::convert(in.pair.from, in.pair.to, text, &leftOut);
  hyconv::StreamConverter c(in.pair.from, in.pair.to);
  for (int round = 0; round < 2; ++round) {  // the second time on a reused converter
    const std::size_t before = c.leftOut();
    check(streamed(c, text, in.cuts) == whole, in.pair.procedure.data());
    check(c.leftOut() - before == leftOut, "left-out count when streamed");
  }
}

void bytesWhole(const Input& in) {
  const std::string input = bytesOf(textOf(in, true), in.bytesIn);
  const ByteReference ref = referenceOf(in, input);
  std::size_t leftOut = 0;
  check(hyconv::convertBytes(in.pair.from, in.pair.to, input, &leftOut) == ref.out,
        "convertBytes against convert");
  check(leftOut == ref.leftOut, "left-out count of convertBytes");

  hyconv::ByteStreamConverter& c = byteConverter(in, hyconv::InvalidUtf8Policy::Stop);
  std::size_t before = c.leftOut();
  std::string out;
  feedChecked(c, std::string_view(input), out);
  finishChecked(c, out);
  check(out == ref.out, "byte stream in one piece against convert");
  check(c.leftOut() - before == ref.leftOut, "left-out count of a byte stream in one piece");

  out.clear();
  c.feed(std::string_view(input).substr(0, in.cuts.next()), out);
  c.reset();
  out.clear();
  c.feed(input, out);
  c.finish(out);
  check(out == ref.out, "byte stream after reset mid-text");
  // A moved-from byte converter makes new working buffers, which the slow target can afford.
}

void bytesStreamed(const Input& in) {
  const std::string input = bytesOf(textOf(in, true), in.bytesIn);
  const ByteReference ref = referenceOf(in, input);
  hyconv::ByteStreamConverter& c = byteConverter(in, hyconv::InvalidUtf8Policy::Stop);
  for (int round = 0; round < 2; ++round) {
    const std::size_t before = c.leftOut();
    check(streamed(c, input, in.cuts) == ref.out, "byte stream against convert");
    check(c.leftOut() - before == ref.leftOut, "left-out count of a byte stream");
  }
}

void anyBytesStopping(const Input& in) {
  const ByteReference ref = referenceOf(in, in.body);
  hyconv::ByteStreamConverter& c = byteConverter(in, hyconv::InvalidUtf8Policy::Stop);
  try {
    check(streamed(c, std::string(in.body), in.cuts) == ref.out, "any bytes against convert");
    check(ref.firstError == SIZE_MAX, "ill-formed UTF-8 taken");
  } catch (const hyconv::InvalidUtf8& e) {
    check(e.offset() == ref.firstError, "offset of ill-formed UTF-8 when streamed");
  }
  if (ref.firstError != SIZE_MAX) {
    try {
      hyconv::convertBytes(in.pair.from, in.pair.to, in.body);
      check(false, "ill-formed UTF-8 taken whole");
    } catch (const hyconv::InvalidUtf8& e) {
      check(e.offset() == ref.firstError, "offset of ill-formed UTF-8 whole");
    }
  }
  // Whatever happened, the converter converts the next text as a new one would.
  const std::string next = bytesOf(textOf(in, true), in.bytesIn);
  check(streamed(c, next, in.cuts) == referenceOf(in, next).out, "converter after an error");
}

void anyBytesReplacing(const Input& in) {
  const ByteReference ref = referenceOf(in, in.body);
  hyconv::ByteStreamConverter& c = byteConverter(in, hyconv::InvalidUtf8Policy::Replace);
  std::size_t replaced = c.replaced(), leftOut = c.leftOut();
  check(streamed(c, std::string(in.body), in.cuts) == ref.out, "replacing stream against convert");
  check(c.replaced() - replaced == ref.replaced, "replaced count when streamed");
  check(c.leftOut() - leftOut == ref.leftOut, "left-out count when replacing");
  replaced = c.replaced();
  std::string out;
  feedChecked(c, in.body, out);
  finishChecked(c, out);
  check(out == ref.out, "replacing in one piece against convert");
  check(c.replaced() - replaced == ref.replaced, "replaced count in one piece");
}

// One call of the C interface into a buffer of exactly the promised size, so that a byte written
// past it is an overflow the address sanitizer sees; one byte less must be refused untouched.
template <class Call>
hyconv_status intoPromisedBuffer(hyconv_converter* c, std::size_t inputSize, std::string& out,
                                 Call call) {
  const std::size_t bound = hyconv_max_output(c, inputSize);
  check(bound != SIZE_MAX, "a bound for a short piece");
  std::size_t written = 1;
  if (bound > 0) {
    const auto small = std::make_unique<char[]>(bound - 1);
    check(call(small.get(), bound - 1, &written) == HYCONV_OUTPUT_TOO_SMALL && written == 0,
          "a buffer below the bound refused");
  }
  const auto buffer = std::make_unique<char[]>(bound);
  const hyconv_status status = call(buffer.get(), bound, &written);
  check(status == HYCONV_OK || status == HYCONV_INVALID_UTF8, "status of the C interface");
  check(written <= bound, "written within the bound");
  if (status == HYCONV_OK) out.append(buffer.get(), written);
  return status;
}

// Feeds `bytes` in pieces and finishes: HYCONV_OK or the first error.
hyconv_status streamedC(hyconv_converter* c, std::string_view bytes, Cuts& cuts,
                        std::string& out) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::string_view piece = bytes.substr(at, cuts.next());
    const hyconv_status status =
        intoPromisedBuffer(c, piece.size(), out, [&](char* o, std::size_t cap, std::size_t* w) {
          return hyconv_feed(c, piece.data(), piece.size(), o, cap, w);
        });
    if (status != HYCONV_OK) return status;
    at += piece.size();
  }
  return intoPromisedBuffer(c, 0, out, [&](char* o, std::size_t cap, std::size_t* w) {
    return hyconv_finish(c, o, cap, w);
  });
}

void throughC(const Input& in, bool replace) {
  const ByteReference ref = referenceOf(in, in.body);
  hyconv_converter* c = cConverter(in, replace);
  const std::size_t leftOut = hyconv_left_out(c), replaced = hyconv_replaced(c);
  std::string out;
  const hyconv_status status = streamedC(c, in.body, in.cuts, out);
  if (replace || ref.firstError == SIZE_MAX) {
    check(status == HYCONV_OK, "the C interface took the bytes");
    check(out == ref.out, "the C interface against convert");
    check(hyconv_left_out(c) - leftOut == ref.leftOut, "left-out count of the C interface");
    check(hyconv_replaced(c) - replaced == ref.replaced, "replaced count of the C interface");
  } else {
    check(status == HYCONV_INVALID_UTF8, "the C interface stopped at ill-formed UTF-8");
    check(hyconv_error_offset(c) == ref.firstError, "error offset of the C interface");
    const std::string next = bytesOf(textOf(in, true), in.bytesIn);
    std::string again;
    check(streamedC(c, next, in.cuts, again) == HYCONV_OK, "the C interface after an error");
    check(again == referenceOf(in, next).out, "the C interface after an error against convert");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const auto& pairs = bytePairs();
  const std::size_t index = data[0] % pairs.size();
  const hyconv::Pair& pair = pairs[index];
  const Way way = static_cast<Way>(data[1] & 7);
  chooseKernels((data[1] >> 5) & 3);
  const std::string_view body(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  Cuts cuts(data[2], body.size(), false);
  const Input in{index, pair, hyconv::isByteScheme(pair.from), hyconv::isByteScheme(pair.to),
                 static_cast<Form>((data[1] >> 3) & 3), body, cuts};
  switch (way) {
    case Way::UnitsWhole: unitsWhole(in); break;
    case Way::UnitsStreamed: unitsStreamed(in); break;
    case Way::BytesWhole: bytesWhole(in); break;
    case Way::BytesStreamed: bytesStreamed(in); break;
    case Way::AnyBytesStopping: anyBytesStopping(in); break;
    case Way::AnyBytesReplacing: anyBytesReplacing(in); break;
    case Way::CStopping: throughC(in, false); break;
    case Way::CReplacing: throughC(in, true); break;
  }
  return 0;
}
