// SPDX-License-Identifier: GPL-3.0-or-later
// collection.cpp — the included puzzles: reading data/collection.txt and cutting what is
// missing or out of date into the data folder's jigsaws folder.
//
// Each puzzle folder the builder makes holds a hidden stamp file: the cutter's version
// and the collection line it was cut from. A puzzle is cut again when its folder or stamp
// is missing, when the stamp's text differs (another picture, count or seed, or a newer
// cutter), or when its picture file is newer than the stamp.
//
// Work is shared out by picture: one worker reads a picture once, measures it (a picture
// too dark, too grey or too flat is refused, with its figures printed) and cuts every
// puzzle listed for it, so the large wallpapers are decoded only once per run.
#include "tools/collection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/gfx.h"
#include "cut/cutter.h"
#include "tools/measures.h"

namespace {

// Raise this whenever the cutter's output changes, so that every puzzle is cut again.
const char* const CUTTER_VERSION = "velmora-cut 4";
const char* const STAMP_FILE = ".stamp";

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// A whole decimal number, nothing else.
bool parse_number(const std::string& s, int64_t* v) {
    if (s.empty() || s.size() > 10) return false;
    *v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        *v = *v * 10 + (ch - '0');
    }
    return true;
}

// Included puzzles are named by four digits and a word, so the browser lists them in
// the order the collection intends.
bool collection_name(const std::string& name) {
    if (name.size() < 5) return false;
    for (size_t i = 0; i < name.size(); i++) {
        char ch = name[i];
        bool digit = ch >= '0' && ch <= '9';
        if (i < 4 ? !digit : !(digit || (ch >= 'a' && ch <= 'z') || ch == '_')) return false;
    }
    return true;
}

// A kind is one lower-case word.
bool kind_word(const std::string& w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

bool parse_entry(const std::string& line, CollectionEntry* e, std::string* why) {
    size_t bar = line.find('|');
    std::string fields = line.substr(0, bar), title = bar == std::string::npos ? "" : trimmed(line.substr(bar + 1));
    std::istringstream in(fields);
    std::string pieces, seed, part, extra;
    in >> e->name >> e->picture >> pieces >> seed >> part;
    const std::string kind_key = "kind=", part_key = "part=";
    bool has_kind = part.rfind(kind_key, 0) == 0;
    if (has_kind) {
        e->kind = part.substr(kind_key.size());
        part.clear();
        in >> part;
    }
    int64_t n = 0, s = 0;
    if (!collection_name(e->name)) *why = "the name must be four digits and a word";
    else if (e->picture.empty() || e->picture[0] != '/') *why = "the picture must be a full path";
    else if (!parse_number(pieces, &n) || n < CUT_MIN_PIECES || n > CUT_MAX_PIECES) *why = "the piece count must be 2..300";
    else if (!parse_number(seed, &s) || s > 0xFFFFFFFFll) *why = "the seed must be a number";
    else if (!part.empty() && (part.rfind(part_key, 0) != 0 || !parse_region(part.substr(part_key.size()), &e->part)))
        *why = "the fifth word must be part=X,Y,W,H (W and H at least " + std::to_string(CUT_MIN_PICTURE) + ")";
    else if (in >> extra) *why = "there is more than name, picture, count, seed, kind and part";
    else if (has_kind && !kind_word(e->kind)) *why = "the kind must be one lower-case word (kind=nature)";
    else if (bar != std::string::npos && title.empty()) *why = "the title after \"|\" is empty";
    else {
        e->pieces = (int32_t)n;
        e->seed = (uint32_t)s;
        e->title = title;
        std::string region = e->part.whole() ? "" : " " + part;
        e->cut = e->name + " " + e->picture + " " + pieces + " " + seed + region;
        return true;
    }
    return false;
}

double modified_time(const std::string& path) {
    std::error_code ec;
    auto t = std::filesystem::last_write_time(path, ec);
    return ec ? -1.0 : std::chrono::duration<double>(t.time_since_epoch()).count();
}

std::string stamp_text(const CollectionEntry& e) { return std::string(CUTTER_VERSION) + "|" + e.cut; }

bool up_to_date(const CollectionEntry& e, const std::string& jigsaws_dir) {
    std::string stamp = jigsaws_dir + "/" + e.name + "/" + STAMP_FILE;
    std::vector<std::string> lines;
    if (!read_lines(stamp, &lines) || lines.empty() || lines[0] != stamp_text(e)) return false;
    return modified_time(e.picture) <= modified_time(stamp);
}

// One picture's share of the work.
struct Job {
    std::string picture;
    std::vector<CollectionEntry> entries;
    int64_t cost = 0;
};

// The shared state of one build_puzzles run; the workers write it under `lock`.
struct Run {
    std::string jigsaws_dir;
    std::vector<Job> jobs;
    std::atomic<size_t> next{0};
    std::mutex lock;
    int32_t done = 0, total = 0, failed = 0;
    std::string first_error;
};

void report(Run* run, const CollectionEntry& e, const std::string& error) {
    std::lock_guard<std::mutex> hold(run->lock);
    run->done++;
    if (error.empty()) {
        std::printf("puzzles: %d of %d: %s (%d pieces)\n", run->done, run->total, e.name.c_str(), e.pieces);
    } else {
        std::fprintf(stderr, "puzzles: %s: %s\n", e.name.c_str(), error.c_str());
        if (run->failed++ == 0) run->first_error = e.name + ": " + error;
    }
    std::fflush(stdout);
}

// Cuts one puzzle beside its old folder, stamps it, and only then swaps it in, so an
// interrupted run leaves either the old puzzle or the new one.
bool cut_entry(const CollectionEntry& e, const PixelMap* source, const std::string& dir, std::string* error) {
    std::string staging = "." + e.name + ".new";
    delete_tree(dir + "/" + staging);
    CutOptions opt;
    opt.picture = e.picture;
    opt.source = source;
    opt.pieces = e.pieces;
    opt.seed = e.seed;
    opt.name = staging;
    opt.out_dir = dir;
    if (!cut_puzzle(opt, error)) return false;
    std::string fresh = dir + "/" + staging, target = dir + "/" + e.name;
    bool ok = write_lines_atomic(fresh + "/" + STAMP_FILE, {stamp_text(e)}, 0644) &&
              delete_tree(target) && rename_path(fresh, target);
    if (!ok) {
        delete_tree(fresh);
        return fail(error, "cannot put the new puzzle in place at " + target);
    }
    return true;
}

// The picture's measures, printed; "" when it is fit for a puzzle, else why not.
std::string check_picture(Run* run, const std::string& path, const PixelMap* source) {
    PictureMeasures m = measure_picture(source);
    std::string verdict = picture_verdict(m);
    std::lock_guard<std::mutex> hold(run->lock);
    std::printf("picture: %s  %s%s\n", measures_text(m).c_str(), path.c_str(),
                verdict.empty() ? "" : ("  REFUSED: " + verdict).c_str());
    std::fflush(stdout);
    return verdict;
}

std::string region_text(const std::string& picture, const PictureRegion& r) {
    if (r.whole()) return picture;
    return picture + " part=" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
           std::to_string(r.h);
}

using PixelMapHolder = std::unique_ptr<PixelMap, void (*)(PixelMap*)>;

// The picture is read once; each distinct part of it is copied out, measured and cut.
void run_job(Run* run, const Job& job) {
    PixelMapHolder source(load_picture(job.picture), free_pixmap);
    std::vector<bool> done(job.entries.size(), false);
    for (size_t i = 0; i < job.entries.size(); i++) {
        if (done[i]) continue;
        const PictureRegion& region = job.entries[i].part;
        std::string what = region_text(job.picture, region), error;
        PixelMapHolder part(nullptr, free_pixmap);
        if (!source) error = "cannot read the picture " + job.picture;
        else if (!region.whole()) part.reset(copy_region(source.get(), region, &error));
        const PixelMap* pm = region.whole() ? source.get() : part.get();
        if (!pm && error.empty()) error = "cannot read " + what;     // never cut without the picture in hand
        std::string verdict = pm ? check_picture(run, what, pm) : "";
        if (!verdict.empty()) error = "the picture " + what + " is " + verdict;
        for (size_t j = i; j < job.entries.size(); j++) {
            const CollectionEntry& e = job.entries[j];
            if (done[j] || !(e.part == region)) continue;
            done[j] = true;
            std::string why = error;
            if (why.empty()) cut_entry(e, pm, run->jigsaws_dir, &why);
            report(run, e, why);
        }
    }
}

void worker(Run* run) {
    for (size_t i = run->next++; i < run->jobs.size(); i = run->next++) run_job(run, run->jobs[i]);
}

// The puzzles that need cutting, grouped by picture, the biggest work first so that the
// workers finish together.
std::vector<Job> plan_jobs(const std::vector<CollectionEntry>& entries, const std::string& jigsaws_dir) {
    std::map<std::string, Job> by_picture;
    for (const CollectionEntry& e : entries) {
        if (up_to_date(e, jigsaws_dir)) continue;
        Job& job = by_picture[e.picture];
        job.picture = e.picture;
        job.entries.push_back(e);
        job.cost += 2000 + e.pieces * 10;
    }
    std::vector<Job> jobs;
    for (auto& [picture, job] : by_picture) {
        std::error_code ec;
        job.cost += (int64_t)(std::filesystem::file_size(picture, ec) / 1000);
        jobs.push_back(std::move(job));
    }
    std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.cost > b.cost; });
    return jobs;
}

// Puzzles this builder cut earlier (they carry its stamp) that the list no longer names
// are deleted; folders without the stamp, such as a player's own puzzles, are left alone.
int32_t remove_unlisted(const std::vector<CollectionEntry>& entries, const std::string& jigsaws_dir) {
    std::vector<std::string> names;
    if (!list_dir(jigsaws_dir, &names)) return 0;
    int32_t removed = 0;
    for (const std::string& name : names) {
        bool listed = std::any_of(entries.begin(), entries.end(), [&](const CollectionEntry& e) { return e.name == name; });
        std::string dir = jigsaws_dir + "/" + name;
        if (!listed && name[0] != '.' && file_readable(dir + "/" + STAMP_FILE) && delete_tree(dir)) removed++;
    }
    return removed;
}

// Every listed puzzle's "title.txt" holds its title (one line), rewritten only when it
// differs; a puzzle whose line gives no title has none. False when one cannot be written.
bool write_titles(const std::vector<CollectionEntry>& entries, const std::string& jigsaws_dir, std::string* error) {
    for (const CollectionEntry& e : entries) {
        std::string dir = jigsaws_dir + "/" + e.name, path = dir + "/title.txt";
        if (!is_dir(dir)) continue;     // its cut failed, and was reported
        std::vector<std::string> lines;
        bool have = read_lines(path, &lines);
        if (e.title.empty()) {
            if (have) delete_file(path);
            continue;
        }
        if (have && lines == std::vector<std::string>{e.title}) continue;
        if (!write_lines_atomic(path, {e.title}, 0644)) return fail(error, "cannot write " + path);
    }
    return true;
}

bool overlap(const PictureRegion& a, const PictureRegion& b) {
    if (a.whole() || b.whole()) return true;
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The name of a puzzle that shows an overlapping, different view of e's picture, or "".
std::string overlapping(const std::vector<CollectionEntry>& seen, const CollectionEntry& e) {
    for (const CollectionEntry& o : seen)
        if (o.picture == e.picture && !(o.part == e.part) && overlap(o.part, e.part)) return o.name;
    return "";
}

}  // namespace

bool parse_region(const std::string& text, PictureRegion* out) {
    int64_t v[4];
    size_t at = 0;
    for (int32_t i = 0; i < 4; i++) {
        size_t end = i < 3 ? text.find(',', at) : text.size();
        if (end == std::string::npos || !parse_number(text.substr(at, end - at), &v[i]) || v[i] > 1000000) return false;
        at = end + 1;
    }
    if (v[2] < CUT_MIN_PICTURE || v[3] < CUT_MIN_PICTURE) return false;
    *out = {(int32_t)v[0], (int32_t)v[1], (int32_t)v[2], (int32_t)v[3]};
    return true;
}

PixelMap* copy_region(const PixelMap* pm, PictureRegion r, std::string* error) {
    if (r.whole()) r = PictureRegion{0, 0, pm->w, pm->h};
    if (r.x < 0 || r.y < 0 || r.w < 1 || r.h < 1 || r.x > pm->w - r.w || r.y > pm->h - r.h) {
        fail(error, "the part " + std::to_string(r.w) + "x" + std::to_string(r.h) + " at " + std::to_string(r.x) +
                        "," + std::to_string(r.y) + " does not lie inside the " + std::to_string(pm->w) + "x" +
                        std::to_string(pm->h) + " picture");
        return nullptr;
    }
    PixelMap* out = create_pixmap(r.w, r.h);
    if (!out) {
        fail(error, "no memory for a " + std::to_string(r.w) + "x" + std::to_string(r.h) + " part of the picture");
        return nullptr;
    }
    for (int32_t y = 0; y < r.h; y++)
        std::copy_n(&pm->rgba[(((size_t)(r.y + y) * pm->w) + r.x) * 4], (size_t)r.w * 4, &out->rgba[(size_t)y * r.w * 4]);
    return out;
}

int32_t count_sources(const std::vector<CollectionEntry>& entries) {
    std::set<std::string> files;
    for (const CollectionEntry& e : entries) files.insert(e.picture);
    return (int32_t)files.size();
}

std::vector<const CollectionEntry*> browser_order(const std::vector<CollectionEntry>& entries) {
    std::vector<const CollectionEntry*> order;
    for (const CollectionEntry& e : entries) order.push_back(&e);
    std::stable_sort(order.begin(), order.end(), [](const CollectionEntry* a, const CollectionEntry* b) {
        bool at = a->name == "0000quill", bt = b->name == "0000quill";
        return at != bt ? bt : a->name < b->name;
    });
    return order;
}

int32_t count_pictures(const std::vector<CollectionEntry>& entries, int32_t* parts) {
    std::vector<std::pair<std::string, PictureRegion>> seen;
    *parts = 0;
    for (const CollectionEntry& e : entries) {
        bool known = std::any_of(seen.begin(), seen.end(), [&](const auto& s) { return s.first == e.picture && s.second == e.part; });
        if (known) continue;
        seen.push_back({e.picture, e.part});
        *parts += !e.part.whole();
    }
    return (int32_t)seen.size();
}

bool read_collection(const std::string& path, std::vector<CollectionEntry>* out, std::string* error) {
    std::vector<std::string> lines;
    if (!read_lines(path, &lines)) return fail(error, "cannot read " + path);
    std::vector<CollectionEntry> entries;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& l = lines[i];
        if (l.find_first_not_of(" \t") == std::string::npos || l[l.find_first_not_of(" \t")] == '#') continue;
        CollectionEntry e;
        std::string why;
        std::string where = path + " line " + std::to_string(i + 1);
        if (!parse_entry(l, &e, &why)) return fail(error, where + ": " + why);
        for (const CollectionEntry& seen : entries)
            if (seen.name == e.name) return fail(error, where + ": " + e.name + " is listed twice");
        std::string other = overlapping(entries, e);
        if (!other.empty())
            return fail(error, where + ": " + e.name + " shows part of what " + other +
                                   " shows of the same picture; the parts of a picture must not overlap, and a"
                                   " picture used whole has no parts");
        entries.push_back(e);
    }
    *out = std::move(entries);
    return true;
}

bool build_puzzles(const std::string& collection_path, const std::string& jigsaws_dir, int32_t jobs, std::string* error) {
    std::vector<CollectionEntry> entries;
    if (!read_collection(collection_path, &entries, error)) return false;
    int32_t parts = 0, views = count_pictures(entries, &parts), sources = count_sources(entries);
    std::set<std::string> kinds;
    for (const CollectionEntry& e : entries)
        if (!e.kind.empty()) kinds.insert(e.kind);
    std::printf("puzzles: %zu listed, from %d pictures of %zu kinds (%d views of them, %d of those parts)\n",
                entries.size(), sources, kinds.size(), views, parts);
    if (!is_dir(jigsaws_dir) && !create_dir(jigsaws_dir)) return fail(error, "cannot create " + jigsaws_dir);
    if (int32_t removed = remove_unlisted(entries, jigsaws_dir))
        std::printf("puzzles: %d no longer listed, removed\n", removed);
    Run run;
    run.jigsaws_dir = jigsaws_dir;
    run.jobs = plan_jobs(entries, jigsaws_dir);
    for (const Job& j : run.jobs) run.total += (int32_t)j.entries.size();
    int32_t workers = std::clamp<int32_t>(jobs, 1, std::max<int32_t>(1, (int32_t)run.jobs.size()));
    std::vector<std::thread> threads;
    for (int32_t i = 1; i < workers; i++) threads.emplace_back(worker, &run);
    worker(&run);
    for (std::thread& t : threads) t.join();
    std::string title_error;
    bool titled = write_titles(entries, jigsaws_dir, &title_error);
    if (run.failed > 0)
        return fail(error, std::to_string(run.failed) + " of " + std::to_string(run.total) +
                           " puzzles could not be cut; the first: " + run.first_error);
    if (!titled) return fail(error, title_error);
    return true;
}
