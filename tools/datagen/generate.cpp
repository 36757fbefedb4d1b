// The whole data set, in the order the preview shows it, and its files.
#include "datagen.h"

#include <stdexcept>

namespace datagen {

DataSet generate() {
    DataSet set;
    require_fonts();
    auto add = [&](std::vector<Artwork> act) {
        for (Artwork& a : act) set.pictures.push_back(std::move(a));
    };
    add(paint_opening());
    // Painted ahead of the trails, which take its first picture, the background, but added after
    // them to keep the set's order.
    std::vector<Artwork> duet = paint_duet();
    add(paint_trails(duet.front().picture));
    add(std::move(duet));
    add(paint_stars());
    std::vector<Artwork> parade = paint_parade();
    // A copy, because the next line moves the pictures out of parade.
    const Picture fond_4 = parade.front().picture;
    add(std::move(parade));
    add(paint_finale(fond_4));
    add(paint_overlay_font());
    // Throws when a mesh fails its checks, before main has written any file.
    set.meshes = build_meshes();
    return set;
}

void write_data(const std::filesystem::path& data_dir, const DataSet& set) {
    for (const Artwork& a : set.pictures) write_file(data_dir / a.path, encode_tga(a.picture));
    for (const NamedMesh& m : set.meshes) write_file(data_dir / m.path, encode_mesh(m.mesh));
}

} // namespace datagen
