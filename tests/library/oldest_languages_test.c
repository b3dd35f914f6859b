/* <torvik/torvik.h> in the oldest languages that it promises: this program
 * is built as C89 and, through oldest_languages_test.cpp, as C++98, each
 * with every warning an error, and then run. Its macros must be constant
 * expressions there, and must agree with the calls of the library that the
 * program runs with.
 *
 * Exit status 0 only if everything agrees; each mismatch is named on
 * standard error. */
#include <torvik/torvik.h>

#include <stdio.h>
#include <string.h>

#define SAMPLE_SIZE 3000

/* An array sized by the bound, as a C program without malloc sizes one. */
static unsigned char packed[TORVIK_PACK_BOUND(SAMPLE_SIZE)];
static unsigned char sample[SAMPLE_SIZE];
static unsigned char expanded[SAMPLE_SIZE];

/* The bound is 0 beyond the size limit even where the compiler sees it. */
typedef char bound_is_zero_beyond_the_limit[TORVIK_PACK_BOUND(TORVIK_MAX_PACK_INPUT_SIZE + 1) == 0 ? 1 : -1];

static int failures = 0;

static void expect(int condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "oldest_languages_test: %s\n", what);
        ++failures;
    }
}

/* The macro and the call at every size up to the limit and a little
 * beyond, and at the largest sizes. */
static void check_bounds(void)
{
    size_t size;
    int agree = 1;
    for (size = 0; size <= TORVIK_MAX_PACK_INPUT_SIZE + 20; ++size) {
        agree = agree && TORVIK_PACK_BOUND(size) == torvik_pack_bound(size);
    }
    for (size = (size_t)-1; size > (size_t)-20; --size) {
        agree = agree && TORVIK_PACK_BOUND(size) == 0 && torvik_pack_bound(size) == 0;
    }
    expect(agree, "TORVIK_PACK_BOUND differs from torvik_pack_bound");
    expect(sizeof packed == torvik_pack_bound(SAMPLE_SIZE), "an array of TORVIK_PACK_BOUND's size");
}

static void check_version(void)
{
    char text[32];
    sprintf(text, "%d.%d.%d", TORVIK_VERSION_MAJOR, TORVIK_VERSION_MINOR, TORVIK_VERSION_PATCH);
    expect(strcmp(text, TORVIK_VERSION_STRING) == 0, "the version macros disagree");
    expect(TORVIK_VERSION_NUMBER == TORVIK_VERSION_MAJOR * 10000 + TORVIK_VERSION_MINOR * 100 + TORVIK_VERSION_PATCH,
           "TORVIK_VERSION_NUMBER");
    expect(torvik_version_number() == TORVIK_VERSION_NUMBER, "torvik_version_number is not the headers' version");
    expect(strcmp(torvik_version(), TORVIK_VERSION_STRING) == 0, "torvik_version is not the headers' version");
}

/* A round trip in each mode through the array above, sized as the bound
 * says, then in each mode with TORVIK_PACK_BEST beside it, which may give
 * no larger file. The sample is an FRBM file that expansion rebuilds byte
 * for byte ("FR" "BM", its own paragraphs, the ID 9), so that every mode
 * takes it and gives it back, but for Cut, which drops its header. */
static void check_round_trips(void)
{
    static const int modes[] = {TORVIK_PACK_CUT, TORVIK_PACK_AUTO, TORVIK_PACK_FORCED};
    const unsigned paragraphs = (SAMPLE_SIZE + 15) / 16;
    size_t i, packed_size = 0, bound = 0, expanded_size = 0, skipped, default_sizes[3];
    torvik_header header;
    for (i = 0; i < SAMPLE_SIZE; ++i) {
        sample[i] = (unsigned char)(i % 5 == 0 ? i * 7 : 'a' + i % 3);
    }
    memcpy(sample, "FRBM", 4);
    sample[4] = (unsigned char)(paragraphs & 0xFF);
    sample[5] = (unsigned char)(paragraphs >> 8);
    sample[6] = 9;
    sample[7] = 0;
    for (i = 0; i < sizeof modes / sizeof modes[0] * 2; ++i) {
        /* Each mode alone, then with the option beside it. */
        const int mode = i < 3 ? modes[i] : modes[i - 3] | TORVIK_PACK_BEST;
        int status = torvik_pack(mode, sample, SAMPLE_SIZE, 9, packed, sizeof packed, &packed_size);
        expect(status == TORVIK_OK, torvik_error_name(status));
        if (i < 3) {
            default_sizes[i] = packed_size;
        } else {
            expect(packed_size <= default_sizes[i - 3], "TORVIK_PACK_BEST gives a larger file");
        }
        status = torvik_read_header(packed, packed_size, &header);
        expect(status == TORVIK_OK && header.file_id == 9, "the header of a packed file");
        status = torvik_unpack_bound(packed, packed_size, &bound);
        expect(status == TORVIK_OK && bound >= SAMPLE_SIZE, "the bound of an expansion");
        status = torvik_unpack(packed, packed_size, 9, expanded, sizeof expanded, &expanded_size);
        expect(status == TORVIK_OK, torvik_error_name(status));
        skipped = (mode & 0xFF) == TORVIK_PACK_CUT ? TORVIK_FRBM_HEADER_SIZE : 0;
        expect(expanded_size == SAMPLE_SIZE - skipped && memcmp(expanded, sample + skipped, expanded_size) == 0,
               "an expansion differs from the sample");
    }
}

int main(void)
{
    check_bounds();
    check_version();
    check_round_trips();
    printf("torvik.h in its oldest languages, with torvik %s: %s\n", torvik_version(), failures == 0 ? "ok" : "MISMATCH");
    return failures == 0 ? 0 : 1;
}
