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
 * valid as C99, C11 and C++, with no C++ type in it.
 */
#ifndef TORVIK_TORVIK_H
#define TORVIK_TORVIK_H

#include "torvik/export.hpp"
#include "torvik/version.hpp" /* TORVIK_VERSION_STRING, the version that a program is built with */

#include <stddef.h>
#include <stdint.h>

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

/* How a compression treats a leading FRBM header. C++ sees it as int, as C
 * does, so that whatever number a caller passes is a value that the library
 * can refuse rather than one that C++ leaves undefined. */
typedef enum torvik_pack_mode
#ifdef __cplusplus
    : int
#endif
{
    TORVIK_PACK_CUT = 0,    /* drop an FRBM header, compress the payload in LZDT form; refuse
                               any other input */
    TORVIK_PACK_AUTO = 1,   /* LZBM form for an FRBM file, its descriptor kept; LZDT form for
                               anything else */
    TORVIK_PACK_FORCED = 2  /* the whole input in LZDT form, header or not */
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
    int agree;              /* 1 if payload_size's low 16 bits equal data_size; 0 if they do not, and
                               the file was cut short or damaged */
} torvik_expanded_sizes;

/* The largest NOLT file that compressing input_size bytes can give, in any
 * mode: an output buffer of this size is always large enough for
 * torvik_pack. Returns 0 for an input over TORVIK_MAX_PACK_INPUT_SIZE
 * bytes, which torvik_pack refuses. */
TORVIK_C_API size_t torvik_pack_bound(size_t input_size);

/* Compresses the input_size bytes at input into a NOLT file at output,
 * with output_id as its ID; mode says what becomes of an FRBM header.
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
TORVIK_C_API int torvik_pack(torvik_pack_mode mode, const void* input, size_t input_size, uint16_t output_id,
                             void* output, size_t output_capacity, size_t* output_size);

/* Expands the NOLT file of input_size bytes at input into output: for the
 * LZBM form an FRBM header rebuilt with output_id, then the data; for the
 * LZDT form the data alone. The stream is expanded to the end of the input,
 * whatever the header records; torvik_unpack_with_sizes tells whether the
 * two agree. The arguments are as for torvik_pack.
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

/* The name of a status, such as "TORVIK_ERROR_OUTPUT_TOO_SMALL" for
 * TORVIK_ERROR_OUTPUT_TOO_SMALL: a string that lasts as long as the
 * program, never NULL, "unknown status" for a number that is none. */
TORVIK_C_API const char* torvik_error_name(int status);

#ifdef __cplusplus
}
#endif

#endif /* TORVIK_TORVIK_H */
