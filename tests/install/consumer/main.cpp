// Makes a NOLT file of each form in memory and reads it back through the
// installed headers and libraries, and through the C interface, whose
// header must serve C++ too; exit status 0 only if all of it agrees.
#include <torvik/lzss/decoder.hpp>
#include <torvik/lzss/encoder.hpp>
#include <torvik/lzss/format.hpp>
#include <torvik/nolt/container.hpp>
#include <torvik/torvik.h>
#include <torvik/version.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

int main()
{
    std::vector<std::uint8_t> frbm(48 + 300, 0x11);
    frbm[0] = 'F';
    frbm[1] = 'R';
    frbm[2] = 'B';
    frbm[3] = 'M';
    frbm[4] = static_cast<std::uint8_t>((frbm.size() + 15) / 16);  // its own length
    frbm[5] = 0;
    frbm[6] = 9;  // the ID that expansion writes back
    frbm[7] = 0;

    const std::vector<std::uint8_t> lzbm = torvik::nolt::pack(torvik::nolt::PackMode::Auto, frbm, 9);
    const torvik::nolt::Header header = torvik::nolt::read_header(lzbm);
    const torvik::nolt::Unpacked back = torvik::nolt::unpack(lzbm, 9);
    const std::vector<std::uint8_t> stream = torvik::lzss::encode(frbm);

    bool ok = lzbm.size() > 52 && header.form == torvik::nolt::Form::Lzbm && header.data_size == 300 &&
              back.bytes == frbm && back.sizes.agree() && torvik::lzss::decode(stream) == frbm &&
              stream.size() <= torvik::lzss::max_encoded_size(frbm.size()) &&
              std::string_view(TORVIK_VERSION_STRING) == torvik::VERSION_STRING &&
              std::string_view(torvik::library_version()) == torvik::VERSION_STRING &&
              lzbm.size() <= torvik::nolt::max_packed_size(frbm.size());

    std::vector<std::uint8_t> from_c(torvik_pack_bound(frbm.size()));
    std::size_t from_c_size = 0;
    ok = ok &&
         torvik_pack(TORVIK_PACK_AUTO, frbm.data(), frbm.size(), 9, from_c.data(), from_c.size(), &from_c_size) ==
             TORVIK_OK &&
         from_c_size == lzbm.size() && std::equal(lzbm.begin(), lzbm.end(), from_c.begin());
    try {
        torvik::nolt::pack(torvik::nolt::PackMode::Cut, stream, 0);  // no FRBM header: refused
        ok = false;
    } catch (const torvik::nolt::Error& refusal) {
        ok = ok && refusal.kind() == torvik::nolt::ErrorKind::NotFrbmFile;
    }
    std::printf("consumer of torvik %s: %s\n", torvik::VERSION_STRING, ok ? "ok" : "MISMATCH");
    return ok ? 0 : 1;
}
