// SPDX-License-Identifier: GPL-3.0-or-later
// main_data.cpp — velmora-data: builds the game's data folder.
//
//   velmora-data [--out DIR] [--collection FILE] [--jobs N] [--no-puzzles]
//   velmora-data --measure PICTURE...
//
// Writes images/, fonts/, sounds/, jigsaws/ and CREDITS into DIR (by default the bundle
// beside this program: velmora.app/Contents/Resources/data). CREDITS is copied from the
// CREDITS file beside the collection list, and every picture the list names must be
// credited there. --measure prints the figures by which a picture is chosen for the
// collection (measures.h) and whether it passes. Everything is made the same way
// every time, and a file is only rewritten when its bytes change, so a second run is
// quick; the puzzles, the slow part, are cut only when missing or out of date.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <cstdio>
#include <sys/stat.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tools/collection.h"
#include "cut/cutter.h"
#include "tools/icons.h"
#include "tools/measures.h"
#include "tools/paint.h"
#include "tools/sounds.h"
#include "tools/ui_images.h"

namespace {

struct Options {
    std::string out, collection;
    int32_t jobs = 2;
    bool puzzles = true;
    std::vector<std::string> measure;       // pictures to measure only
};

// Debian's files for the two fonts the game names; the first readable one is taken.
const char* const TAHOMA_SOURCES[] = {"/usr/share/wine/fonts/tahoma.ttf"};
const char* const COURBI_SOURCES[] = {
    "/usr/share/fonts/truetype/liberation/LiberationMono-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-BoldItalic.ttf",
};

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string dir_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void usage() {
    std::printf(
        "usage: velmora-data [--out DIR] [--collection FILE] [--jobs N] [--no-puzzles]\n"
        "       velmora-data --measure PICTURE [part=X,Y,W,H]...\n"
        "  --out DIR          the data folder to build (default: velmora.app/Contents/Resources/data\n"
        "                     beside this program)\n"
        "  --collection FILE  the list of included puzzles (default: ../data/collection.txt from\n"
        "                     this program's folder)\n"
        "  --jobs N           puzzles cut at the same time (default 2)\n"
        "  --no-puzzles       build images, fonts and sounds only\n"
        "  --measure          print the measures of each picture (or of the part that follows\n"
        "                     it) and whether it is fit for the collection; build nothing\n");
}

// False (after printing why) when the command line is wrong.
bool parse_options(int argc, char** argv, Options* o) {
    std::string here = dir_of(exe_path());
    o->out = here + "/velmora.app/Contents/Resources/data";
    o->collection = dir_of(here) + "/data/collection.txt";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--out" && has_value) o->out = argv[++i];
        else if (a == "--collection" && has_value) o->collection = argv[++i];
        else if (a == "--jobs" && has_value) o->jobs = std::max(1, to_int(argv[++i]));
        else if (a == "--no-puzzles") o->puzzles = false;
        else if (a == "--measure") { for (i++; i < argc; i++) o->measure.push_back(argv[i]); }
        else if (a == "--help" || a == "-h") { usage(); std::exit(0); }
        else {
            std::fprintf(stderr, "velmora-data: unknown or incomplete option \"%s\"\n", a.c_str());
            usage();
            return false;
        }
    }
    while (o->out.size() > 1 && o->out.back() == '/') o->out.pop_back();
    return true;
}

// Makes DIR and every folder on the way to it.
bool make_dirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); i++)
        if ((i == dir.size() || dir[i] == '/') && !is_dir(dir.substr(0, i)) && !create_dir(dir.substr(0, i)))
            return false;
    return true;
}

bool copy_font(const char* const* sources, size_t n, const std::string& to, int32_t* written, std::string* error) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < n; i++)
        if (read_file_bytes(sources[i], &bytes)) {
            bool changed = false;
            if (!write_if_changed(to, bytes, &changed)) { *error = "cannot write " + to; return false; }
            *written += changed;
            return true;
        }
    *error = std::string("cannot read ") + sources[0] + " (is its Debian package installed?)";
    return false;
}

// Images and fonts on one core while the sounds are made on the other.
bool build_media(const std::string& out) {
    auto t0 = std::chrono::steady_clock::now();
    std::string sound_error;
    int32_t sounds_written = 0;
    bool sounds_ok = false;
    double sound_time = 0;
    std::thread sound_thread([&] {
        sounds_ok = build_sounds(out, &sounds_written, &sound_error);
        sound_time = seconds_since(t0);
    });

    std::string error;
    std::vector<UiImage> images;
    int32_t images_written = 0, fonts_written = 0;
    bool ok = draw_ui_images(&images, &error) && write_ui_images(images, out, &images_written, &error);
    if (ok) std::printf("images: %zu made, %d rewritten (%.1f s)\n", images.size(), images_written, seconds_since(t0));
    ok = ok && copy_font(TAHOMA_SOURCES, std::size(TAHOMA_SOURCES), out + "/fonts/Tahoma.ttf", &fonts_written, &error) &&
         copy_font(COURBI_SOURCES, std::size(COURBI_SOURCES), out + "/fonts/courbi.ttf", &fonts_written, &error);
    if (ok) std::printf("fonts: 2 copied, %d rewritten\n", fonts_written);
    if (!ok) std::fprintf(stderr, "velmora-data: %s\n", error.c_str());

    sound_thread.join();
    if (sounds_ok) std::printf("sounds: 3 made, %d rewritten (%.1f s)\n", sounds_written, sound_time);
    else std::fprintf(stderr, "velmora-data: %s\n", sound_error.c_str());
    std::fflush(stdout);
    return ok && sounds_ok;
}

// Prints each picture's figures and verdict, or those of the part given after it;
// false when any could not be read.
bool measure_pictures(const std::vector<std::string>& args) {
    bool ok = true;
    const std::string part_key = "part=";
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& path = args[i];
        PictureRegion region;
        if (i + 1 < args.size() && args[i + 1].rfind(part_key, 0) == 0) {
            if (!parse_region(args[++i].substr(part_key.size()), &region)) {
                std::fprintf(stderr, "velmora-data: %s is not part=X,Y,W,H\n", args[i].c_str());
                ok = false;
                continue;
            }
        }
        std::unique_ptr<PixelMap, void (*)(PixelMap*)> pm(load_picture(path), free_pixmap);
        std::string error;
        if (pm && !region.whole()) pm.reset(copy_region(pm.get(), region, &error));
        if (!pm) {
            std::fprintf(stderr, "velmora-data: cannot read the picture %s%s%s\n", path.c_str(),
                         error.empty() ? "" : ": ", error.c_str());
            ok = false;
            continue;
        }
        PictureMeasures m = measure_picture(pm.get());
        std::string verdict = picture_verdict(m);
        std::printf("%s  %dx%d  %s  %s%s\n", measures_text(m).c_str(), pm->w, pm->h,
                    verdict.empty() ? "fit" : verdict.c_str(), path.c_str(),
                    region.whole() ? "" : (" " + args[i]).c_str());
    }
    return ok;
}

// CREDITS beside the collection list goes into the data folder; a listed picture that
// it does not name is an error, so no picture comes in without its credit.
bool copy_credits(const Options& o) {
    std::string from = dir_of(o.collection) + "/CREDITS", to = o.out + "/CREDITS";
    std::vector<uint8_t> bytes;
    if (!read_file_bytes(from, &bytes)) {
        std::fprintf(stderr, "velmora-data: cannot read %s\n", from.c_str());
        return false;
    }
    std::string text(bytes.begin(), bytes.end()), error;
    std::vector<CollectionEntry> entries;
    if (!read_collection(o.collection, &entries, &error)) {
        std::fprintf(stderr, "velmora-data: %s\n", error.c_str());
        return false;
    }
    bool ok = true;
    for (const CollectionEntry& e : entries)
        if (text.find(e.picture) == std::string::npos) {
            std::fprintf(stderr, "velmora-data: %s does not credit %s (%s)\n", from.c_str(), e.picture.c_str(), e.name.c_str());
            ok = false;
        }
    bool changed = false;
    if (ok && !write_if_changed(to, bytes, &changed)) {
        std::fprintf(stderr, "velmora-data: cannot write %s\n", to.c_str());
        return false;
    }
    if (ok) std::printf("credits: %s%s\n", to.c_str(), changed ? " rewritten" : "");
    return ok;
}

bool build_collection(const Options& o) {
    auto t0 = std::chrono::steady_clock::now();
    std::printf("puzzles: from %s, %d at a time\n", o.collection.c_str(), o.jobs);
    std::fflush(stdout);
    std::string error;
    if (!build_puzzles(o.collection, o.out + "/jigsaws", o.jobs, &error)) {
        std::fprintf(stderr, "velmora-data: %s\n", error.c_str());
        return false;
    }
    std::printf("puzzles: done (%.1f s)\n", seconds_since(t0));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // What the tool makes is everyone's to read and only its maker's to change, whatever
    // umask it was started with.
    umask(022);
    Options o;
    if (!parse_options(argc, argv, &o)) return 2;
    if (!o.measure.empty()) return measure_pictures(o.measure) ? 0 : 1;
    if (o.puzzles && !file_readable(o.collection)) {
        std::fprintf(stderr,
                     "velmora-data: cannot read the puzzle list %s\n"
                     "  (give its place with --collection FILE; it is data/collection.txt in the sources)\n",
                     o.collection.c_str());
        return 1;
    }
    auto t0 = std::chrono::steady_clock::now();
    for (const char* sub : {"", "/images/flash/1", "/fonts", "/sounds", "/jigsaws"})
        if (!make_dirs(o.out + sub)) {
            std::fprintf(stderr, "velmora-data: cannot make the folder %s%s\n", o.out.c_str(), sub);
            return 1;
        }
    std::printf("velmora-data: building %s\n", o.out.c_str());
    std::fflush(stdout);
    bool ok = build_media(o.out);
    if (o.puzzles) ok = copy_credits(o) && build_collection(o) && ok;
    if (o.puzzles) ok = build_icons(o.out) && ok;
    std::printf("velmora-data: %s in %.1f s\n", ok ? "done" : "FAILED", seconds_since(t0));
    return ok ? 0 : 1;
}
