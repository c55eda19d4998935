// The C interface over the C++ one: every exception becomes a status code.
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "hyconv/hyconv.h"
#include "hyconv/hyconv.hpp"

// Turns C calls on opaque handles into calls on the C++ converter and detector, with results
// handed back as status codes, ints and zero-terminated strings. Conversion steps go through run,
// which collects output in the handle's own string and copies it to the caller's buffer only after
// the step succeeds; detection steps go through guardedDetection. A handle comes from an open
// call, takes feeds and then a finish, and is freed by its close call. Nothing here locks a
// handle, so calls on one handle must not overlap.
struct hyconv_converter {
  hyconv::ByteStreamConverter converter;
  std::string out;              // the piece being converted, before it is copied out
  std::size_t errorOffset = 0;  // of the last HYCONV_INVALID_UTF8
};

struct hyconv_detector {
  hyconv::Detector detector;
};

namespace {

// Schemes cross the interface as plain ints, so this check has to come before one is cast to
// Scheme or used as an index; the -1 that stands for no scheme fails it.
bool validScheme(int s) { return s >= 0 && s < hyconv::kSchemeCount; }

// scheme must not be null, which the callers check first; confidence may be.
void report(const hyconv::Detection& d, int* scheme, double* confidence) {
  *scheme = d.scheme ? static_cast<int>(*d.scheme) : -1;
  if (confidence != nullptr) *confidence = d.confidence;
}

// A detector's step: memory running out becomes a status; after it the detector starts anew.
template <class Step>
hyconv_status guardedDetection(Step step) {
  try {
    step();
    return HYCONV_OK;
  } catch (const std::bad_alloc&) {
    return HYCONV_OUT_OF_MEMORY;
  } catch (...) {
    // No exception may unwind into a C caller, so whatever is left ends here.
    return HYCONV_INTERNAL_ERROR;
  }
}

// Runs one step that appends to c->out, then copies the result to the caller's buffer.
template <class Step>
hyconv_status run(hyconv_converter* c, std::size_t inputSize, char* output,
                  std::size_t capacity, std::size_t* written, Step step) {
  // c is tested here, before step runs, because the callers' lambdas dereference the handle
  // unchecked.
  if (c == nullptr || written == nullptr || (output == nullptr && capacity > 0))
    return HYCONV_INVALID_ARGUMENT;
  *written = 0;
  const std::size_t bound = c->converter.maxOutput(inputSize);
  // Refused before step runs, so no input has been consumed and the same call can be repeated with
  // a larger buffer. With a bound of 40 and a capacity of 32, nothing is converted and *written
  // stays 0.
  if (capacity < bound) return HYCONV_OUTPUT_TOO_SMALL;
  c->out.clear();
  try {
    step();
  } catch (const hyconv::InvalidUtf8& e) {
    // The status carries no position, so the offset is kept in the handle; later successes do not
    // clear it.
    c->errorOffset = e.offset();
    c->out.clear();
    return HYCONV_INVALID_UTF8;
  } catch (const std::bad_alloc&) {
    c->out.clear();
    return HYCONV_OUT_OF_MEMORY;
  } catch (const std::length_error&) {
    // std::string throws this when asked to grow past max_size, which is reported as a lack of
    // memory.
    c->out.clear();
    return HYCONV_OUT_OF_MEMORY;
  } catch (...) {
    c->out.clear();
    return HYCONV_INTERNAL_ERROR;
  }
  if (c->out.size() > capacity) {  // cannot happen while maxOutput holds
    c->out.clear();
    // The step has already consumed its input but the output is not delivered, so the text is
    // dropped rather than continued with a gap.
    c->converter.reset();
    return HYCONV_INTERNAL_ERROR;
  }
  // output may be null when capacity is 0, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!c->out.empty()) std::memcpy(output, c->out.data(), c->out.size());
  *written = c->out.size();
  c->out.clear();
  // clear keeps the allocation for the next piece; above 1 MiB (1 << 20 bytes) it is offered back,
  // so one huge piece does not hold memory for the handle's life.
  if (c->out.capacity() > (std::size_t{1} << 20)) c->out.shrink_to_fit();
  return HYCONV_OK;
}

}  // namespace

extern "C" {

const char* hyconv_status_message(hyconv_status status) {
  switch (status) {
    case HYCONV_OK: return "success";
    case HYCONV_NO_CONVERSION: return "the pair has no conversion";
    case HYCONV_UNKNOWN_SCHEME: return "no such scheme";
    case HYCONV_INVALID_UTF8: return "invalid UTF-8";
    case HYCONV_OUTPUT_TOO_SMALL: return "the output buffer is too small";
    case HYCONV_INVALID_ARGUMENT: return "invalid argument";
    case HYCONV_OUT_OF_MEMORY: return "out of memory";
    case HYCONV_INTERNAL_ERROR: return "internal error";
  }
  // Reached when a C caller passes a number that is none of the codes above.
  return "unknown status";
}

const char* hyconv_version(void) {
  // The static copy supplies the terminating zero and keeps the returned pointer valid between
  // calls.
  static const std::string version(hyconv::kVersion);
  return version.c_str();
}

const char* hyconv_kernels(void) {
  // The names are string literals: always terminated.
  return hyconv::kernelTier().data();
}

int hyconv_scheme_count(void) { return hyconv::kSchemeCount; }

const char* hyconv_scheme_token(int scheme) {
  // Tokens are string literals: each view's data ends in a zero byte.
  return validScheme(scheme) ? hyconv::schemes()[scheme].token.data() : nullptr;
}

const char* hyconv_scheme_caption(int scheme) {
  return validScheme(scheme) ? hyconv::schemes()[scheme].toCaption.data() : nullptr;
}

const char* hyconv_scheme_description(int scheme) {
  return validScheme(scheme) ? hyconv::schemes()[scheme].description.data() : nullptr;
}

int hyconv_scheme_from_token(const char* token, size_t size) {
  // The token needs no terminating zero, since its length comes from size.
  if (token == nullptr) return -1;
  const auto s = hyconv::schemeFromToken(std::string_view(token, size));
  return s ? static_cast<int>(*s) : -1;
}

int hyconv_pair_count(void) { return static_cast<int>(hyconv::pairs().size()); }

hyconv_status hyconv_pair(int index, int* from, int* to) {
  if (from == nullptr || to == nullptr || index < 0 || index >= hyconv_pair_count())
    return HYCONV_INVALID_ARGUMENT;
  const hyconv::Pair& p = hyconv::pairs()[static_cast<std::size_t>(index)];
  *from = static_cast<int>(p.from);
  *to = static_cast<int>(p.to);
  return HYCONV_OK;
}

hyconv_status hyconv_open(int from, int to, unsigned flags, hyconv_converter** converter) {
  if (converter == nullptr) return HYCONV_INVALID_ARGUMENT;
  *converter = nullptr;
  // Clearing the one known flag leaves only unknown bits, and any such bit is refused rather than
  // ignored.
  if ((flags & ~static_cast<unsigned>(HYCONV_REPLACE_INVALID)) != 0) return HYCONV_INVALID_ARGUMENT;
  if (!validScheme(from) || !validScheme(to)) return HYCONV_UNKNOWN_SCHEME;
  const auto f = static_cast<hyconv::Scheme>(from);
  const auto t = static_cast<hyconv::Scheme>(to);
  // Looked up before construction so that a missing pair gets its own status; the handlers below
  // tell apart only memory shortage and everything else.
  if (hyconv::findPair(f, t) == nullptr) return HYCONV_NO_CONVERSION;
  try {
    const auto policy = (flags & HYCONV_REPLACE_INVALID) ? hyconv::InvalidUtf8Policy::Replace
                                                         : hyconv::InvalidUtf8Policy::Stop;
    *converter = new hyconv_converter{hyconv::ByteStreamConverter(f, t, policy), {}};
    return HYCONV_OK;
  } catch (const std::bad_alloc&) {
    return HYCONV_OUT_OF_MEMORY;
  } catch (...) {
    return HYCONV_INTERNAL_ERROR;
  }
}

void hyconv_close(hyconv_converter* converter) { delete converter; }

size_t hyconv_max_output(const hyconv_converter* converter, size_t input_size) {
  // For a null handle the answer is a size no buffer can have, where 0 would look like enough
  // room.
  if (converter == nullptr) return std::numeric_limits<std::size_t>::max();
  return converter->converter.maxOutput(input_size);
}

hyconv_status hyconv_feed(hyconv_converter* converter, const char* input, size_t input_size,
                          char* output, size_t output_capacity, size_t* written) {
  // A null converter is left for run to refuse.
  if (input == nullptr && input_size > 0) return HYCONV_INVALID_ARGUMENT;
  return run(converter, input_size, output, output_capacity, written, [&] {
    converter->converter.feed(std::string_view(input, input_size), converter->out);
  });
}

hyconv_status hyconv_finish(hyconv_converter* converter, char* output, size_t output_capacity,
                            size_t* written) {
  // The input size is 0, so the buffer must hold what hyconv_max_output gives for 0 at this point.
  return run(converter, 0, output, output_capacity, written,
             [&] { converter->converter.finish(converter->out); });
}

void hyconv_reset(hyconv_converter* converter) {
  if (converter == nullptr) return;
  try {
    converter->converter.reset();
  } catch (...) {  // only a converter that lost its state to a move can fail here
  }
}

// Meaningful only after HYCONV_INVALID_UTF8: before the first such error it is 0, which is also a
// possible offset.
size_t hyconv_error_offset(const hyconv_converter* converter) {
  return converter ? converter->errorOffset : 0;
}

size_t hyconv_left_out(const hyconv_converter* converter) {
  return converter ? converter->converter.leftOut() : 0;
}

size_t hyconv_replaced(const hyconv_converter* converter) {
  return converter ? converter->converter.replaced() : 0;
}

size_t hyconv_lost(const hyconv_converter* converter) {
  return converter ? converter->converter.lost() : 0;
}

hyconv_status hyconv_detect(const char* input, size_t input_size, int* scheme,
                            double* confidence) {
  if (scheme == nullptr || (input == nullptr && input_size > 0)) return HYCONV_INVALID_ARGUMENT;
  return guardedDetection([&] {
    // report runs only once detect has returned, so a failure leaves both outputs untouched.
    report(hyconv::detect(std::string_view(input, input_size)), scheme, confidence);
  });
}

hyconv_status hyconv_detector_open(hyconv_detector** detector) {
  if (detector == nullptr) return HYCONV_INVALID_ARGUMENT;
  *detector = nullptr;
  return guardedDetection([&] { *detector = new hyconv_detector; });
}

void hyconv_detector_close(hyconv_detector* detector) { delete detector; }

hyconv_status hyconv_detector_feed(hyconv_detector* detector, const char* input,
                                   size_t input_size) {
  if (detector == nullptr || (input == nullptr && input_size > 0)) return HYCONV_INVALID_ARGUMENT;
  return guardedDetection(
      [&] { detector->detector.feed(std::string_view(input, input_size)); });
}

hyconv_status hyconv_detector_finish(hyconv_detector* detector, int* scheme, double* confidence) {
  if (detector == nullptr || scheme == nullptr) return HYCONV_INVALID_ARGUMENT;
  // The handle still belongs to the caller after this and needs hyconv_detector_close.
  return guardedDetection([&] { report(detector->detector.finish(), scheme, confidence); });
}

}  // extern "C"
