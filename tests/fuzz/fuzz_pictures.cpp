// Fuzz target: both TGA readers on one input, as the file of a picture slot
// (320 x 200) and of a texture slot (256 x 256). A malformed file must end in
// DataError; nothing else may escape and no access may leave the buffers.
#include "fuzz_input.h"
#include "qor.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::MemoryFile file(data, size);
    std::vector<uint32_t> screen(64000), texture(65536);
    try {
        qor::load_tga(screen.data(), file.path.c_str());
    } catch (const qor::DataError&) {
    }
    try {
        qor::load_texture_tga(texture.data(), file.path.c_str());
    } catch (const qor::DataError&) {
    }
    return 0;
}
