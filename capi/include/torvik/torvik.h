/* TORVIK for C, and for any language that can call C: NOLT files made from
 * data and expanded back, in buffers that the caller owns.
 *
 * A NOLT file is a small header followed by an LZSS token stream. It has two
 * forms: LZDT, a 12-byte header in front of any data, and LZBM, a 52-byte
 * header made from an FRBM file (a file with a 48-byte header whose bytes
 * 2-3 are "BM"), which keeps that header's descriptor so that expansion can
 * rebuild it. The bytes are those that the torvik tool writes, byte for
 * byte.
 *
 * Guarantees of every call:
 *   - It never writes outside the output buffer's first output_capacity
 *     bytes, and never reads outside the input's first input_size bytes.
 *   - It returns a status; no C++ exception ever leaves it, and it never
 *     ends the process.
 *   - It keeps no state between calls and shares none: any number of calls
 *     may run at once in different threads, on different buffers.
 *   - An input that it refuses is refused before anything is written.
 *
 * This is a thin layer over the C++ libraries (<torvik/nolt/container.hpp>),
 * with no C++ type in it. It is valid as C89 and every later C, and as C++98
 * and every later C++; after the preprocessor it holds plain declarations
 * alone, which binding generators such as cffi's cdef read as they stand.
 *
 * The library is libtorvik (libtorvik.so.1, libtorvik.1.dylib, torvik.dll).
 * Its calls carry symbol versions where the system has them: a program
 * built against 1.x runs with any later 1.x, and a call added in a later
 * release is an addition that a program can test for with
 * TORVIK_VERSION_NUMBER.
 */
#ifndef TORVIK_TORVIK_H
#define TORVIK_TORVIK_H

#include "torvik/version.h" /* TORVIK_VERSION_STRING and _NUMBER, the version a program is built with */

#include <stddef.h>
#include <stdint.h>

/* How the calls are declared. On Windows a program that uses torvik.dll
 * may define TORVIK_DLL before including this header, as the CMake package
 * and torvik.pc of a shared build do, so that it calls into the DLL
 * directly; without it the calls go through the import library, which
 * serves as well. A program linked with the static library must not define
 * it. Elsewhere nothing need be defined. */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(TORVIK_DLL) && defined(TORVIK_BUILDING_C)
#define TORVIK_C_API __declspec(dllexport)
#elif defined(TORVIK_DLL)
#define TORVIK_C_API __declspec(dllimport)
#else
#define TORVIK_C_API
#endif
#elif defined(TORVIK_BUILDING_C) && defined(__GNUC__) && __GNUC__ >= 4
#define TORVIK_C_API __attribute__((visibility("default")))
#else
#define TORVIK_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The headers' sizes: a NOLT file's token stream starts after the first
 * two, and an FRBM file's payload after the third. */
#define TORVIK_LZDT_HEADER_SIZE 12
#define TORVIK_LZBM_HEADER_SIZE 52
#define TORVIK_FRBM_HEADER_SIZE 48

/* The largest input that compression accepts. The header's data size keeps
 * only 16 bits, so a 65,536-byte payload is recorded as 0. */
#define TORVIK_MAX_PACK_INPUT_SIZE 65536

/* torvik_pack_bound(n) as a constant expression, for the size of an array:
 * the LZDT header and every byte a literal, with a flag byte for each eight
 * of them; 0 for an input over TORVIK_MAX_PACK_INPUT_SIZE bytes. n is an
 * unsigned or non-negative integer, and is evaluated more than once. */
#define TORVIK_PACK_BOUND(n)                                                                                 \
    ((n) > TORVIK_MAX_PACK_INPUT_SIZE ? 0                                                                   \
                                      : TORVIK_LZDT_HEADER_SIZE + (n) + (n) / 8 + ((n) % 8 != 0 ? 1 : 0))

/* What the calls return: TORVIK_OK, or one of the negative codes. */
enum torvik_status {
    TORVIK_OK = 0,
    TORVIK_ERROR_INPUT_TOO_LARGE = -1,    /* compression input over TORVIK_MAX_PACK_INPUT_SIZE bytes */
    TORVIK_ERROR_NOT_FRBM_FILE = -2,      /* TORVIK_PACK_CUT, and the input is no FRBM file */
    TORVIK_ERROR_NOT_NOLT_FILE = -3,      /* expansion input that does not begin with "FR" "LZ" */
    TORVIK_ERROR_OUTPUT_TOO_SMALL = -4,   /* the result does not fit; *output_size is the size it needs */
    TORVIK_ERROR_OUT_OF_MEMORY = -5,      /* the library's own working memory could not be had */
    TORVIK_ERROR_INVALID_ARGUMENT = -6,   /* a null pointer where one is not allowed, a mode that does
                                             not exist, or an output buffer that overlaps the input */
    TORVIK_ERROR_HEADER_CUT_SHORT = -7,   /* expansion input that begins with "FR" "LZ" but ends
                                             inside its header: a NOLT file cut short */
    TORVIK_ERROR_INTERNAL = -8            /* a fault in the library itself, which no input should
                                             cause; please report it */
};

/* How a compression treats a leading FRBM header, and how it compresses:
 * the values of torvik_pack's mode. The calls take the mode as an int,
 * whose width does not depend on how a compiler sizes an enum; the enum
 * names its values.
 *
 * The lowest eight bits are one of the three modes. The bits above them are
 * options, combined with a mode by |, as in
 * TORVIK_PACK_AUTO | TORVIK_PACK_BEST; the option stands in this enum
 * beside the modes so that C++20 combines the two without a warning about
 * mixing enumerations. Any other value, or a bit that no option has, is
 * refused with TORVIK_ERROR_INVALID_ARGUMENT: a library that does not know
 * an option that a later release adds refuses it so, rather than make
 * another file than the one asked for. TORVIK_PACK_BEST is known from 1.2
 * on. */
typedef enum torvik_pack_mode {
    TORVIK_PACK_CUT = 0,      /* drop an FRBM header, compress the payload in LZDT form; refuse
                                 any other input */
    TORVIK_PACK_AUTO = 1,     /* LZBM form for an FRBM file, its descriptor kept; LZDT form for
                                 anything else */
    TORVIK_PACK_FORCED = 2,   /* the whole input in LZDT form, header or not */
    TORVIK_PACK_BEST = 0x100  /* option: the NOLT file that torvik --best writes, in place of the
                                 default one: of the streams whose references are of the kind
                                 that the tool has always written, which every decoder of its
                                 files reads, the smallest. Never larger than the default, it
                                 takes longer and up to 900 KB more working memory; the header
                                 differs at most in its paragraphs. bench/README.md in the
                                 sources has the measured gain and time */
} torvik_pack_mode;

/* The two forms of a NOLT file. */
enum torvik_form {
    TORVIK_FORM_LZDT = 0,  /* any data, 12-byte header */
    TORVIK_FORM_LZBM = 1   /* an FRBM file's payload, 52-byte header keeping its descriptor */
};

/* What a NOLT file's header says. */
typedef struct torvik_header {
    int form;             /* TORVIK_FORM_LZDT or TORVIK_FORM_LZBM */
    uint16_t file_id;     /* the ID given when it was made */
    uint16_t paragraphs;  /* the whole file's length in 16-byte units, as recorded */
    uint16_t data_size;   /* the payload's length, low 16 bits, as recorded */
} torvik_header;

/* What an expansion found. */
typedef struct torvik_expanded_sizes {
    uint64_t payload_size;  /* bytes the token stream expanded to, any rebuilt FRBM header not counted */
    uint16_t data_size;     /* the payload's length as the header records it, low 16 bits */
    int agree;              /* 1 if payload_size is at most 65,536 and its low 16 bits equal
                               data_size; 0 if not, and the file was cut short or damaged */
} torvik_expanded_sizes;

/* The largest NOLT file that compressing input_size bytes can give, in any
 * mode, with or without TORVIK_PACK_BEST: an output buffer of this size is
 * always large enough for torvik_pack. Returns 0 for an input over TORVIK_MAX_PACK_INPUT_SIZE
 * bytes, which torvik_pack refuses. Equal to TORVIK_PACK_BOUND(input_size). */
TORVIK_C_API size_t torvik_pack_bound(size_t input_size);

/* Compresses the input_size bytes at input into a NOLT file at output,
 * with output_id as its ID; mode, one of the three modes of
 * torvik_pack_mode, says what becomes of an FRBM header, and with
 * TORVIK_PACK_BEST added by | the file is the smallest one.
 *   input may be NULL if input_size is 0; output may be NULL if
 *   output_capacity is 0, which asks for the size alone. The two must not
 *   overlap. output_size must not be NULL.
 * Returns:
 *   TORVIK_OK                      *output_size is the file's length
 *   TORVIK_ERROR_OUTPUT_TOO_SMALL  *output_size is the length it needs;
 *                                  the buffer's contents are unspecified
 *   TORVIK_ERROR_INPUT_TOO_LARGE, TORVIK_ERROR_NOT_FRBM_FILE (mode
 *   TORVIK_PACK_CUT), TORVIK_ERROR_INVALID_ARGUMENT,
 *   TORVIK_ERROR_OUT_OF_MEMORY, TORVIK_ERROR_INTERNAL
 *                                  *output_size is 0 (if output_size is
 *                                  not NULL), and nothing is written */
TORVIK_C_API int torvik_pack(int mode, const void* input, size_t input_size, uint16_t output_id, void* output,
                             size_t output_capacity, size_t* output_size);

/* Expands the NOLT file of input_size bytes at input into output: for the
 * LZBM form an FRBM header rebuilt with output_id, then the data; for the
 * LZDT form the data alone. The stream is expanded to the end of the input,
 * whatever the header records; torvik_unpack_with_sizes tells whether the
 * two agree. The arguments are as for torvik_pack.
 *
 * The output's capacity, three ways:
 *   - torvik_unpack_bound: always enough, from the file's header and length
 *     alone, for one call on any input, however damaged; up to eight and a
 *     half times the file's length.
 *   - torvik_read_header's data_size, plus TORVIK_FRBM_HEADER_SIZE for the
 *     LZBM form: what a sound file expands to, if it is under 65,536 bytes
 *     (a data_size of 0 may stand for 65,536). A file that expands to more
 *     gives TORVIK_ERROR_OUTPUT_TOO_SMALL and the size it needs, for a
 *     second call.
 *   - a NULL output with capacity 0: the exact size, at the cost of
 *     expanding the file once to learn it.
 * Returns:
 *   TORVIK_OK                      *output_size is the expanded length
 *   TORVIK_ERROR_OUTPUT_TOO_SMALL  *output_size is the length it needs;
 *                                  the buffer's contents are unspecified
 *   TORVIK_ERROR_NOT_NOLT_FILE, TORVIK_ERROR_HEADER_CUT_SHORT,
 *   TORVIK_ERROR_INVALID_ARGUMENT
 *                                  *output_size is 0 (if output_size is
 *                                  not NULL), and nothing is written
 *   TORVIK_ERROR_OUT_OF_MEMORY, TORVIK_ERROR_INTERNAL
 *                                  *output_size is 0; the buffer's
 *                                  contents are unspecified */
TORVIK_C_API int torvik_unpack(const void* input, size_t input_size, uint16_t output_id, void* output,
                               size_t output_capacity, size_t* output_size);

/* torvik_unpack, which also fills *sizes, if sizes is not NULL, whenever it
 * returns TORVIK_OK or TORVIK_ERROR_OUTPUT_TOO_SMALL: sizes->agree is 0
 * where the tool warns that the expanded size differs from the recorded
 * one. On any other status *sizes is left as it was. */
TORVIK_C_API int torvik_unpack_with_sizes(const void* input, size_t input_size, uint16_t output_id, void* output,
                                          size_t output_capacity, size_t* output_size,
                                          torvik_expanded_sizes* sizes);

/* The most that torvik_unpack can write for the NOLT file of input_size
 * bytes at input, into *bound, without expanding anything: every item of
 * its token stream a longest reference, behind the rebuilt FRBM header of
 * the LZBM form. Only the header is read, and input_size is taken as the
 * file's length. On a system whose size_t cannot hold the bound it is the
 * largest size_t.
 * Returns TORVIK_OK, or TORVIK_ERROR_NOT_NOLT_FILE,
 * TORVIK_ERROR_HEADER_CUT_SHORT or TORVIK_ERROR_INVALID_ARGUMENT (bound
 * NULL, or input NULL with input_size not 0) with *bound 0 (if bound is not
 * NULL). Since 1.2. */
TORVIK_C_API int torvik_unpack_bound(const void* input, size_t input_size, size_t* bound);

/* Reads the header at the start of a NOLT file into *header, without
 * expanding anything. input needs to hold the header alone
 * (TORVIK_LZDT_HEADER_SIZE bytes, or TORVIK_LZBM_HEADER_SIZE in the LZBM
 * form), though more does no harm; give it the file's first
 * TORVIK_LZBM_HEADER_SIZE bytes, or all of a shorter one.
 * Returns TORVIK_OK, TORVIK_ERROR_NOT_NOLT_FILE,
 * TORVIK_ERROR_HEADER_CUT_SHORT or TORVIK_ERROR_INVALID_ARGUMENT (header
 * NULL, or input NULL with input_size not 0); *header is written only on
 * TORVIK_OK. */
TORVIK_C_API int torvik_read_header(const void* input, size_t input_size, torvik_header* header);

/* The version of the library that the program runs with, "X.Y.Z", which
 * may be a later 1.x than TORVIK_VERSION_STRING, the one it was built
 * with; a string that lasts as long as the program. */
TORVIK_C_API const char* torvik_version(void);

/* The same version as one number, as TORVIK_VERSION_NUMBER is: major *
 * 10000 + minor * 100 + patch. Since 1.2. */
TORVIK_C_API int torvik_version_number(void);

/* The name of a status, such as "TORVIK_ERROR_OUTPUT_TOO_SMALL" for
 * TORVIK_ERROR_OUTPUT_TOO_SMALL: a string that lasts as long as the
 * program, never NULL, "unknown status" for a number that is none. */
TORVIK_C_API const char* torvik_error_name(int status);

#ifdef __cplusplus
}
#endif

#endif /* TORVIK_TORVIK_H */
