/* A C program on the installed C interface, compiled as C and linked by the
 * C compiler, as an asset pipeline written in C would be. It must make,
 * byte for byte, the files that the installed tool makes.
 *
 *   c_consumer write FOLDER   writes FOLDER/sample.frb, an FRBM file
 *   c_consumer check FOLDER   packs it with ID 5 in each mode and compares
 *                             the result with the tool's FOLDER/sample.M.nlt
 *                             (M is c, e or f, the tool's switch), expands
 *                             each with ID 5 and compares with the tool's
 *                             FOLDER/sample.M.out
 *
 * Exit status 0 only if everything agrees; each mismatch is named on
 * standard error.
 */
#include <torvik/torvik.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define PAYLOAD_SIZE 3000
#define SAMPLE_SIZE (TORVIK_FRBM_HEADER_SIZE + PAYLOAD_SIZE)
#define ID 5

static int failures = 0;

static void expect(int condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "c_consumer: %s\n", what);
        ++failures;
    }
}

/* An FRBM file that expansion with ID 5 rebuilds byte for byte: "FR" "BM",
 * its own paragraph count, ID 5, a descriptor of distinct bytes, and a
 * payload of repeated words, so references, among bytes that are not, so
 * literals. */
static void make_sample(unsigned char* sample)
{
    static const char words[] = "tile map ";
    const unsigned paragraphs = (SAMPLE_SIZE + 15) / 16;
    size_t i;
    memcpy(sample, "FRBM", 4);
    sample[4] = (unsigned char)(paragraphs & 0xFF);
    sample[5] = (unsigned char)(paragraphs >> 8);
    sample[6] = ID;
    sample[7] = 0;
    for (i = 8; i < TORVIK_FRBM_HEADER_SIZE; ++i) {
        sample[i] = (unsigned char)(0xF0 - i);
    }
    for (i = 0; i < PAYLOAD_SIZE; ++i) {
        sample[TORVIK_FRBM_HEADER_SIZE + i] =
            (unsigned char)(i % 7 == 0 ? (i * 31) & 0xFF : (unsigned)words[i % (sizeof words - 1)]);
    }
}

static char* path_of(const char* folder, const char* name)
{
    char* path = malloc(strlen(folder) + strlen(name) + 2);
    if (path == NULL) {
        exit(2);
    }
    sprintf(path, "%s/%s", folder, name);
    return path;
}

/* The whole of a file, in a buffer that the caller frees; *size is its
 * length. */
static unsigned char* read_file(const char* folder, const char* name, size_t* size)
{
    char* path = path_of(folder, name);
    FILE* file = fopen(path, "rb");
    unsigned char* bytes = NULL;
    long length;
    if (file == NULL || fseek(file, 0, SEEK_END) != 0 || (length = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0 ||
        (bytes = malloc((size_t)length + 1)) == NULL || fread(bytes, 1, (size_t)length, file) != (size_t)length) {
        fprintf(stderr, "c_consumer: cannot read %s\n", path);
        exit(2);
    }
    fclose(file);
    free(path);
    *size = (size_t)length;
    return bytes;
}

static void write_sample(const char* folder)
{
    static unsigned char sample[SAMPLE_SIZE];
    char* path = path_of(folder, "sample.frb");
    FILE* file = fopen(path, "wb");
    make_sample(sample);
    if (file == NULL || fwrite(sample, 1, sizeof sample, file) != sizeof sample || fclose(file) != 0) {
        fprintf(stderr, "c_consumer: cannot write %s\n", path);
        exit(2);
    }
    free(path);
}

static void check_mode(const char* folder, const unsigned char* sample, torvik_pack_mode mode, char letter)
{
    char name[16];
    size_t tool_size, tool_out_size, packed_size = 99, needed = 0, unpacked_size = 0;
    unsigned char *tool_file, *tool_out, *packed, *unpacked;
    torvik_expanded_sizes sizes;
    int status;

    sprintf(name, "sample.%c.nlt", letter);
    tool_file = read_file(folder, name, &tool_size);
    sprintf(name, "sample.%c.out", letter);
    tool_out = read_file(folder, name, &tool_out_size);

    /* Asked with no buffer, the size alone; then into a buffer of the bound. */
    status = torvik_pack(mode, sample, SAMPLE_SIZE, ID, NULL, 0, &needed);
    expect(status == TORVIK_ERROR_OUTPUT_TOO_SMALL && needed == tool_size, "the size asked for beforehand");
    packed = malloc(torvik_pack_bound(SAMPLE_SIZE));
    status = torvik_pack(mode, sample, SAMPLE_SIZE, ID, packed, torvik_pack_bound(SAMPLE_SIZE), &packed_size);
    expect(status == TORVIK_OK, torvik_error_name(status));
    expect(packed_size == tool_size && memcmp(packed, tool_file, tool_size) == 0,
           "a packed file differs from the tool's");

    unpacked = malloc(tool_out_size);
    status = torvik_unpack_with_sizes(packed, packed_size, ID, unpacked, tool_out_size, &unpacked_size, &sizes);
    expect(status == TORVIK_OK, torvik_error_name(status));
    expect(unpacked_size == tool_out_size && memcmp(unpacked, tool_out, tool_out_size) == 0,
           "an expanded file differs from the tool's");
    expect(sizes.agree == 1, "the sizes of a whole file disagree");
    status = torvik_unpack(packed, packed_size - 1, ID, unpacked, tool_out_size, &unpacked_size);
    expect(status == TORVIK_OK && unpacked_size < tool_out_size, "a file cut short");

    free(tool_file);
    free(tool_out);
    free(packed);
    free(unpacked);
}

static void check(const char* folder)
{
    static const struct {
        torvik_pack_mode mode;
        char letter;
    } modes[] = {{TORVIK_PACK_CUT, 'c'}, {TORVIK_PACK_AUTO, 'e'}, {TORVIK_PACK_FORCED, 'f'}};
    size_t size, i, output_size = 0;
    unsigned char* sample = read_file(folder, "sample.frb", &size);
    unsigned char output[64];
    torvik_header header;

    expect(size == SAMPLE_SIZE, "the sample's size");
    for (i = 0; i < sizeof modes / sizeof modes[0]; ++i) {
        check_mode(folder, sample, modes[i].mode, modes[i].letter);
    }

    /* The payload alone is no FRBM file, so mode Cut refuses it; the
     * sample itself is no NOLT file. */
    expect(torvik_pack(TORVIK_PACK_CUT, sample + TORVIK_FRBM_HEADER_SIZE, 40, ID, output, sizeof output,
                       &output_size) == TORVIK_ERROR_NOT_FRBM_FILE,
           "mode Cut took a file that is no FRBM file");
    expect(torvik_unpack(sample, size, ID, output, sizeof output, &output_size) == TORVIK_ERROR_NOT_NOLT_FILE,
           "an FRBM file was expanded");
    expect(torvik_read_header(sample, size, &header) == TORVIK_ERROR_NOT_NOLT_FILE, "an FRBM file's header was read");
    expect(torvik_pack_bound(TORVIK_MAX_PACK_INPUT_SIZE + 1) == 0, "a bound for an input too large");
    expect(strcmp(torvik_error_name(TORVIK_ERROR_HEADER_CUT_SHORT), "TORVIK_ERROR_HEADER_CUT_SHORT") == 0,
           "an error's name");
    expect(strcmp(torvik_version(), TORVIK_VERSION_STRING) == 0, "the library's version is not its headers'");
    free(sample);
}

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "write") != 0 && strcmp(argv[1], "check") != 0)) {
        fprintf(stderr, "usage: c_consumer write|check FOLDER\n");
        return 2;
    }
    if (strcmp(argv[1], "write") == 0) {
        write_sample(argv[2]);
        return 0;
    }
    check(argv[2]);
    printf("C consumer of torvik %s: %s\n", torvik_version(), failures == 0 ? "ok" : "MISMATCH");
    return failures == 0 ? 0 : 1;
}
