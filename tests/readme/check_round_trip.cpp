// Runs the README's C++ example, whose two lines pack frbm_bytes with the
// ID 12 and unpack the result, and holds what they made to what the README
// says of them: a NOLT file in LZBM form with that ID, which gives the FRBM
// file back byte for byte.
#include <torvik/nolt/container.hpp>

#include <cstdint>
#include <cstdio>
#include <vector>

// The example's own two variables.
extern std::vector<std::uint8_t> nolt;
extern torvik::nolt::Unpacked back;

int main()
{
    const torvik::nolt::Header header = torvik::nolt::read_header(nolt);
    if (header.form != torvik::nolt::Form::Lzbm || header.file_id != 12) {
        std::fputs("the example's NOLT file is not in LZBM form with the ID 12\n", stderr);
        return 1;
    }
    if (back.bytes != frbm_bytes || !back.sizes.agree()) {
        std::fputs("the example did not give the FRBM file back\n", stderr);
        return 1;
    }
    std::printf("%zu bytes of FRBM file, %zu of NOLT file, and back\n", frbm_bytes.size(), nolt.size());
    return 0;
}
