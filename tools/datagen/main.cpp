// qor_datagen OUT_DIR: writes OUT_DIR/data/{back,sprite,envmap,obj3d}/..., the
// icons OUT_DIR/qor-icon*.png and OUT_DIR/data-preview.png. Fails (exit code 1, with the reason)
// when an object does not pass its checks.
#include "datagen.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qor_datagen OUT_DIR\n");
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        const datagen::DataSet set = datagen::generate();
        datagen::write_data(out / "data", set);
        datagen::write_icons(out);
        datagen::write_preview(out / "data-preview.png", set);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qor_datagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
