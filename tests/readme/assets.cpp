// assets.cpp, which the README's CMake and Makefile examples build against
// the installed libraries: an FRBM file made in memory, packed in LZBM form
// and unpacked again, as an asset pipeline would.
#include <torvik/nolt/container.hpp>

#include <cstdint>
#include <cstdio>
#include <vector>

int main()
{
    constexpr std::uint16_t ID = 3;
    std::vector<std::uint8_t> frbm(48 + 1000, 0);
    const std::size_t paragraphs = (frbm.size() + 15) / 16;
    frbm[0] = 'F';
    frbm[1] = 'R';
    frbm[2] = 'B';
    frbm[3] = 'M';
    frbm[4] = static_cast<std::uint8_t>(paragraphs & 0xFF);
    frbm[5] = static_cast<std::uint8_t>(paragraphs >> 8);
    frbm[6] = ID;
    for (std::size_t i = 48; i < frbm.size(); ++i) {
        frbm[i] = static_cast<std::uint8_t>(i % 3 == 0 ? i : 0);
    }
    const std::vector<std::uint8_t> nolt = torvik::nolt::pack(torvik::nolt::PackMode::Auto, frbm, ID);
    const torvik::nolt::Unpacked back = torvik::nolt::unpack(nolt, ID);
    if (back.bytes != frbm) {
        std::fputs("assets: the FRBM file did not come back\n", stderr);
        return 1;
    }
    std::printf("assets: %zu bytes packed into %zu\n", frbm.size(), nolt.size());
    return 0;
}
