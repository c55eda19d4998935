/* hyconv: Armenian text between ArmSCII-8, Unicode and nine Latin transliteration schemes.
 *
 * The C interface, for bindings (WebAssembly, Python) and for C programs. It works at the byte
 * level: ArmSCII-8 is raw bytes, one character per byte; every other scheme is UTF-8. No C++
 * exception crosses it: every failure is a status code. Every function is safe to call from
 * several threads at once on different converters; one converter is used by one thread at a
 * time.
 *
 * A conversion streams: feed the text in pieces of any size, then finish. The output equals the
 * conversion of the whole text at once, however the text is cut. Output goes into a buffer of the
 * caller's; hyconv_max_output tells how large it must be for the next call. */
#ifndef HYCONV_HYCONV_H
#define HYCONV_HYCONV_H

#include <stddef.h>

/* Everything declared here is the shared library's interface; the rest of the library is hidden. */
#if defined(__GNUC__)
#pragma GCC visibility push(default)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. */
typedef enum hyconv_status {
  HYCONV_OK = 0,
  HYCONV_NO_CONVERSION = 1,   /* the pair has no conversion */
  HYCONV_UNKNOWN_SCHEME = 2,  /* a scheme number or token that names no scheme */
  HYCONV_INVALID_UTF8 = 3,    /* ill-formed UTF-8: hyconv_error_offset tells where */
  HYCONV_OUTPUT_TOO_SMALL = 4,/* the output buffer is smaller than hyconv_max_output: nothing was
                                 consumed, nothing written */
  HYCONV_INVALID_ARGUMENT = 5,/* a null pointer where one is not allowed, an unknown flag */
  HYCONV_OUT_OF_MEMORY = 6,
  HYCONV_INTERNAL_ERROR = 7
} hyconv_status;

/* One line of English describing a status, never null. */
const char* hyconv_status_message(hyconv_status status);

/* The library's version, "2.0.0" or later. */
const char* hyconv_version(void);

/* The kernels in use: "avx512" or "scalar" (see HYCONV_KERNELS in the README), never null. */
const char* hyconv_kernels(void);

/* Schemes are numbered 0 to hyconv_scheme_count() - 1, in the order: armscii8, unicode, vemor,
 * hubschmann-meillet, iso9985, iso9985-rfc1345, ala-lc, ala-lc-rfc1345, bgn-pcgn, ala-lc-2022,
 * bgn-pcgn-1981, then the sources only: armscii8-as-cp1252, armscii8-as-cp1251, utf8-as-cp1252,
 * utf8-as-cp1251, utf16 (misread text read back; UTF-16 bytes). */
int hyconv_scheme_count(void);
/* The scheme's command-line token ("iso9985-rfc1345"), or null for a number out of range. */
const char* hyconv_scheme_token(int scheme);
/* The caption of its "To" menu item ("translit ISO 9985"), or null. */
const char* hyconv_scheme_caption(int scheme);
/* One line that says what the scheme is, with an example, in UTF-8; or null. */
const char* hyconv_scheme_description(int scheme);
/* Looks a scheme up by token or alias, ignoring case: its number, or -1. `token` need not end in
 * a zero byte. */
int hyconv_scheme_from_token(const char* token, size_t size);

/* The conversion pairs, 0 to hyconv_pair_count() - 1, in dispatch order. Returns HYCONV_OK and
 * sets *from and *to, or HYCONV_INVALID_ARGUMENT for an index out of range or null pointers. */
int hyconv_pair_count(void);
hyconv_status hyconv_pair(int index, int* from, int* to);

/* Flags of hyconv_open. */
enum {
  /* Replace each ill-formed UTF-8 sequence by U+FFFD and go on (see hyconv_replaced); without it
   * the converter stops with HYCONV_INVALID_UTF8. */
  HYCONV_REPLACE_INVALID = 1u
};

typedef struct hyconv_converter hyconv_converter;

/* Makes a converter for the pair (from, to). On success stores it in *converter and returns
 * HYCONV_OK; otherwise stores null. */
hyconv_status hyconv_open(int from, int to, unsigned flags, hyconv_converter** converter);
/* Frees a converter; null is allowed. */
void hyconv_close(hyconv_converter* converter);

/* The most bytes that the next hyconv_feed of `input_size` bytes can write, given what the
 * converter holds; hyconv_max_output(c, 0) bounds hyconv_finish. SIZE_MAX if the bound does not
 * fit in a size_t (then feed a smaller piece). */
size_t hyconv_max_output(const hyconv_converter* converter, size_t input_size);

/* Converts a piece of the text. `output` must have room for hyconv_max_output(converter,
 * input_size) bytes, else HYCONV_OUTPUT_TOO_SMALL and nothing happens. On HYCONV_OK, stores the
 * number of bytes written in *written. On HYCONV_INVALID_UTF8 nothing of this piece is written
 * and the converter has dropped the text: it is ready for a new one, as after hyconv_reset. */
hyconv_status hyconv_feed(hyconv_converter* converter, const char* input, size_t input_size,
                          char* output, size_t output_capacity, size_t* written);
/* Ends the text and writes the rest. HYCONV_INVALID_UTF8 if it ended inside a sequence. Either
 * way the converter is then ready for a new text. */
hyconv_status hyconv_finish(hyconv_converter* converter, char* output, size_t output_capacity,
                            size_t* written);
/* Drops the text being converted; the next feed starts a new text. Counts stay. */
void hyconv_reset(hyconv_converter* converter);

/* After HYCONV_INVALID_UTF8: the offset, in bytes from the start of the text, of the first byte
 * of the ill-formed sequence. */
size_t hyconv_error_offset(const hyconv_converter* converter);
/* Characters that had no place in an ArmSCII-8 target and were left out, since the converter
 * was opened (a surrogate pair counts once). */
size_t hyconv_left_out(const hyconv_converter* converter);
/* Ill-formed sequences replaced by U+FFFD under HYCONV_REPLACE_INVALID, since it was opened. */
size_t hyconv_replaced(const hyconv_converter* converter);
/* Characters of a misread source that could not come back (a byte an earlier decoder wrote as
 * "?", bytes that make no character), written as U+FFFD, since it was opened. */
size_t hyconv_lost(const hyconv_converter* converter);

/* What a whole input reads as: stores the scheme number of the source (-1 where the text reads
 * as none: English prose, binary data, too little text) in *scheme and how sure, from 0 to 1,
 * in *confidence (may be null). */
hyconv_status hyconv_detect(const char* input, size_t input_size, int* scheme,
                            double* confidence);

/* The same fed in pieces, with memory that stays flat whatever the input's size. */
typedef struct hyconv_detector hyconv_detector;
hyconv_status hyconv_detector_open(hyconv_detector** detector);
void hyconv_detector_close(hyconv_detector* detector); /* null is allowed */
hyconv_status hyconv_detector_feed(hyconv_detector* detector, const char* input,
                                   size_t input_size);
/* Ends the input and stores what it reads as, as hyconv_detect; the detector then starts a new
 * input. */
hyconv_status hyconv_detector_finish(hyconv_detector* detector, int* scheme, double* confidence);

#ifdef __cplusplus
}
#endif

#if defined(__GNUC__)
#pragma GCC visibility pop
#endif

#endif /* HYCONV_HYCONV_H */
