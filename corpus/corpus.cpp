#include "corpus.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <stdexcept>
#include <utility>

namespace torvik::corpus {

namespace {

// zlib reaches back at most 32 KiB. A held file that is longer repeats, once
// tiled out to LARGE_SIZE, only beyond the reach of both codecs, so the
// tiling hands neither of them a long repeat that real data of its kind
// would not have. A shorter file would flatter zlib, and is refused.
constexpr std::size_t MIN_HELD_FILE_SIZE = 32 * 1024 + 1;

struct HeldFile {
    const char* kind;          // the inputs' kind
    const char* file_name;     // in the corpus directory
    std::size_t small_offset;  // where in the file the small input starts
};

constexpr std::array HELD_FILES{
    HeldFile{"english", "english.txt", 0},
    HeldFile{"source", "cpp_source.txt", 0},
    // The executable's machine code starts on its third page (.init, .plt,
    // then .text); the two pages before it are ELF headers, symbols and
    // relocations. The small input is taken from the code.
    HeldFile{"x86_64", "x86_64.bin", 2 * 4096},
};

std::vector<std::uint8_t> read_file(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " + path.string());
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                    std::istreambuf_iterator<char>()};
    if (file.bad()) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return bytes;
}

/// `data` repeated from its start until it fills `size` bytes.
std::vector<std::uint8_t> tile_to(std::span<const std::uint8_t> data, std::size_t size)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const std::size_t count = std::min(data.size(), size - bytes.size());
        bytes.insert(bytes.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return bytes;
}

// Random choices below use the raw output of std::mt19937, which the C++
// standard fixes for a given seed. The standard distributions are not used:
// each standard library implements them its own way, and the corpus would
// differ between GCC's and Clang's builds.
using Engine = std::mt19937;

constexpr Engine::result_type RANDOM_SEED = 20240611;
constexpr Engine::result_type TILES_SEED = 7;
constexpr Engine::result_type BANK_SEED = 1999;

/// A number from 0 to n - 1. The slight bias of the remainder does not
/// matter here; being the same everywhere does.
unsigned pick(Engine& engine, unsigned n) { return static_cast<unsigned>(engine() % n); }

std::vector<std::uint8_t> random_bytes(std::size_t size)
{
    Engine engine(RANDOM_SEED);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes) {
        // One output per byte, its low eight bits: no byte order involved.
        byte = static_cast<std::uint8_t>(engine() & 0xFF);
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// Tile graphics as a handheld console stores them: 8x8-pixel tiles with four
// bits per pixel, two pixels to a byte (left pixel in the high nibble), eight
// rows of four bytes. A game's graphics bank holds flat backgrounds, repeated
// wall and floor patterns, animation frames that differ in a few pixels, and
// colour runs throughout; whole groups of tiles come back unchanged when a
// level reuses an object. The generator draws that mixture block by block.

/// Colour indices 0-15, row by row; colour 0 is transparent.
using Tile = std::array<std::array<std::uint8_t, 8>, 8>;

constexpr std::size_t TILE_BYTES = 32;
/// Tiles drawn together: one object, or one stretch of background.
constexpr std::size_t TILES_PER_BLOCK = 8;

Tile flat(std::uint8_t colour)
{
    Tile tile{};
    for (auto& row : tile) {
        row.fill(colour);
    }
    return tile;
}

/// Courses of bricks, one mortar row above each; `shift` moves the joints.
Tile bricks(std::uint8_t mortar, std::uint8_t brick, unsigned shift)
{
    Tile tile = flat(brick);
    for (unsigned y = 0; y < 8; ++y) {
        if (y % 4 == 0) {
            tile[y].fill(mortar);
        } else {
            tile[y][(shift + (y / 4) * 4) % 8] = mortar;
        }
    }
    return tile;
}

/// Open water with two rows of wave crests; `phase` is the animation frame.
Tile water(std::uint8_t sea, std::uint8_t crest, unsigned phase)
{
    Tile tile = flat(sea);
    for (unsigned y : {1U, 5U}) {
        for (unsigned k = 0; k < 3; ++k) {
            tile[y][(phase + y + k) % 8] = crest;
        }
    }
    return tile;
}

/// Blades of grass of random heights over soil with a few specks.
Tile grass(Engine& engine, std::uint8_t sky, std::uint8_t blade, std::uint8_t soil)
{
    Tile tile = flat(soil);
    for (unsigned x = 0; x < 8; ++x) {
        const unsigned height = pick(engine, 4);
        for (unsigned y = 0; y < 3; ++y) {
            tile[y][x] = y + height >= 3 ? blade : sky;
        }
        if (pick(engine, 6) == 0) {
            tile[4 + pick(engine, 4)][x] = blade;
        }
    }
    return tile;
}

/// A round sprite on a transparent ground: outline, fill and a highlight
/// that moves with `frame`.
Tile ball(std::uint8_t outline, std::uint8_t fill, unsigned frame)
{
    Tile tile{};
    for (unsigned y = 0; y < 8; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            // Squared distance from the tile's centre, in half pixels.
            const int dx = 2 * static_cast<int>(x) - 7;
            const int dy = 2 * static_cast<int>(y) - 7;
            const int distance = dx * dx + dy * dy;
            if (distance <= 26) {
                tile[y][x] = fill;
            } else if (distance <= 52) {
                tile[y][x] = outline;
            }
        }
    }
    tile[2][2 + frame % 3] = 15;
    tile[3][2 + (frame / 3) % 3] = 15;
    return tile;
}

/// An ordered dither from one colour to another; `level` 0-16 is the share
/// of the second colour in sixteenths.
Tile dither(std::uint8_t from, std::uint8_t to, unsigned level)
{
    static constexpr std::array<std::array<std::uint8_t, 4>, 4> BAYER{{
        {0, 8, 2, 10},
        {12, 4, 14, 6},
        {3, 11, 1, 9},
        {15, 7, 13, 5},
    }};
    Tile tile{};
    for (unsigned y = 0; y < 8; ++y) {
        for (unsigned x = 0; x < 8; ++x) {
            tile[y][x] = BAYER[y % 4][x % 4] < level ? to : from;
        }
    }
    return tile;
}

void append_tile(std::vector<std::uint8_t>& bytes, const Tile& tile)
{
    for (const auto& row : tile) {
        for (unsigned x = 0; x < 8; x += 2) {
            bytes.push_back(static_cast<std::uint8_t>((row[x] << 4) | row[x + 1]));
        }
    }
}

/// A colour from 1 to 15: any but the transparent one.
std::uint8_t colour(Engine& engine) { return static_cast<std::uint8_t>(1 + pick(engine, 15)); }

std::vector<std::uint8_t> tile_bitmap(std::size_t size)
{
    constexpr std::size_t BLOCK_BYTES = TILES_PER_BLOCK * TILE_BYTES;
    Engine engine(TILES_SEED);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size + BLOCK_BYTES);
    while (bytes.size() < size) {
        const std::size_t blocks_done = bytes.size() / BLOCK_BYTES;
        // One block in four is an earlier one again, near or far.
        if (blocks_done > 0 && pick(engine, 4) == 0) {
            const std::size_t from = pick(engine, static_cast<unsigned>(blocks_done)) * BLOCK_BYTES;
            for (std::size_t i = 0; i < BLOCK_BYTES; ++i) {
                bytes.push_back(bytes[from + i]);
            }
            continue;
        }
        const std::uint8_t first = colour(engine);
        const std::uint8_t second = colour(engine);
        const std::uint8_t third = colour(engine);
        const unsigned theme = pick(engine, 6);
        for (unsigned t = 0; t < TILES_PER_BLOCK; ++t) {
            switch (theme) {
            case 0:
                // Sky or floor: a stretch of one colour, sometimes two.
                append_tile(bytes, flat(t < 4 || pick(engine, 2) == 0 ? first : second));
                break;
            case 1:
                append_tile(bytes, bricks(first, second, (t % 2) * 2));
                break;
            case 2:
                append_tile(bytes, water(first, second, t));
                break;
            case 3:
                append_tile(bytes, grass(engine, first, second, third));
                break;
            case 4:
                append_tile(bytes, ball(first, second, t));
                break;
            default:
                append_tile(bytes, dither(first, second, 2 * t));
                break;
            }
        }
    }
    bytes.resize(size);
    return bytes;
}

// ---------------------------------------------------------------------------
// A game's data bank, the kind of file this tool exists for, in which runs
// of one byte value are everywhere: tile sets where blank tiles and flat
// fills stand among drawn ones, screen maps whose empty rows repeat the
// blank cell, and sections padded out to a 1 KiB boundary with zeros or
// 0xFF, as ROM images are.

constexpr std::size_t SECTION_ALIGNMENT = 1024;
/// A screen map is 32 cells wide; each cell is two bytes, little-endian:
/// the tile number in bits 0-8, the palette in bits 9-12.
constexpr unsigned MAP_WIDTH = 32;

void pad_to_section(std::vector<std::uint8_t>& bytes, std::uint8_t fill)
{
    bytes.resize((bytes.size() + SECTION_ALIGNMENT - 1) / SECTION_ALIGNMENT * SECTION_ALIGNMENT, fill);
}

/// `count` tiles, three in eight of them blank (colour 0, all zero bytes).
void append_tile_set(std::vector<std::uint8_t>& bytes, Engine& engine, unsigned count)
{
    for (unsigned t = 0; t < count; ++t) {
        const unsigned choice = pick(engine, 8);
        if (choice < 3) {
            append_tile(bytes, flat(0));
            continue;
        }
        // Drawn one at a time: the order in which a function's arguments
        // are evaluated differs between compilers.
        const std::uint8_t first = colour(engine);
        const std::uint8_t second = colour(engine);
        switch (choice) {
        case 3:
            append_tile(bytes, flat(first));
            break;
        case 4:
            append_tile(bytes, bricks(first, second, (t % 2) * 2));
            break;
        case 5:
            append_tile(bytes, ball(first, second, t));
            break;
        default:
            append_tile(bytes, grass(engine, 0, first, second));
            break;
        }
    }
}

/// A screen map over a set of `tile_count` tiles: empty sky rows of the
/// blank tile with now and then a platform, then ground rows of one floor
/// tile with objects scattered over it.
void append_screen_map(std::vector<std::uint8_t>& bytes, Engine& engine, unsigned tile_count)
{
    const unsigned rows = 18 + pick(engine, 15);
    const unsigned sky_rows = rows / 2 + pick(engine, rows / 3);
    const unsigned palette = pick(engine, 16) << 9;
    const unsigned floor = 1 + pick(engine, tile_count - 1);
    for (unsigned row = 0; row < rows; ++row) {
        unsigned platform_start = MAP_WIDTH;
        unsigned platform_end = MAP_WIDTH;
        if (row < sky_rows && pick(engine, 4) == 0) {
            platform_start = pick(engine, MAP_WIDTH - 4);
            platform_end = platform_start + 2 + pick(engine, 6);
        }
        for (unsigned x = 0; x < MAP_WIDTH; ++x) {
            unsigned cell = 0;
            if (row >= sky_rows) {
                cell = palette | (pick(engine, 6) == 0 ? pick(engine, tile_count) : floor);
            } else if (x >= platform_start && x < platform_end) {
                cell = palette | floor;
            }
            bytes.push_back(static_cast<std::uint8_t>(cell & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(cell >> 8));
        }
    }
}

std::vector<std::uint8_t> data_bank(std::size_t size)
{
    Engine engine(BANK_SEED);
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < size) {
        const unsigned tile_count = 32 + pick(engine, 97);
        append_tile_set(bytes, engine, tile_count);
        pad_to_section(bytes, pick(engine, 2) == 0 ? 0x00 : 0xFF);
        append_screen_map(bytes, engine, tile_count);
        pad_to_section(bytes, pick(engine, 2) == 0 ? 0x00 : 0xFF);
    }
    bytes.resize(size);
    return bytes;
}

/// The file at `path` repeated from its start up to LARGE_SIZE bytes.
std::vector<std::uint8_t> held_bytes(const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> file = read_file(path);
    if (file.size() < MIN_HELD_FILE_SIZE) {
        throw std::runtime_error(path.string() + " is shorter than " + std::to_string(MIN_HELD_FILE_SIZE) +
                                 " bytes");
    }
    return tile_to(file, LARGE_SIZE);
}

}  // namespace

std::string Input::name() const
{
    return kind + "/" + std::to_string(bytes.size() / 1024) + "KiB";
}

std::filesystem::path source_corpus_dir()
{
    return TORVIK_CORPUS_DIR;
}

std::vector<Sample> load_samples(const std::filesystem::path& corpus_dir)
{
    std::vector<Sample> samples;
    for (const HeldFile& held : HELD_FILES) {
        samples.push_back({held.kind, held_bytes(corpus_dir / held.file_name), held.small_offset});
    }
    samples.push_back({"tiles", tile_bitmap(LARGE_SIZE), 0});
    samples.push_back({"runs", data_bank(LARGE_SIZE), 0});
    samples.push_back({"random", random_bytes(LARGE_SIZE), 0});
    samples.push_back({"zeros", std::vector<std::uint8_t>(LARGE_SIZE, 0), 0});
    return samples;
}

std::vector<Input> load_corpus(const std::filesystem::path& corpus_dir)
{
    std::vector<Input> inputs;
    for (const Sample& sample : load_samples(corpus_dir)) {
        for (Input& input : inputs_of(sample)) {
            inputs.push_back(std::move(input));
        }
    }
    return inputs;
}

Sample sample_of_file(const std::filesystem::path& path)
{
    return {path.filename().string(), held_bytes(path), 0};
}

std::vector<Input> inputs_of(const Sample& sample)
{
    const auto small_start = sample.bytes.begin() + static_cast<std::ptrdiff_t>(sample.small_offset);
    return {{sample.kind, {small_start, small_start + static_cast<std::ptrdiff_t>(SMALL_SIZE)}},
            {sample.kind, sample.bytes}};
}

}  // namespace torvik::corpus
