// Builds the sound-effect database (ksnsfx.dbo and ksnsfx.dbk) from the
// recipes in data/sfx/.  Each recipe describes one effect as a few layers
// of tone or noise with their own envelope, pitch sweep and filter; the
// layers are summed, scaled to the recipe's peak, faded in and out so that
// the effect starts and ends at silence, and stored as unsigned 8-bit
// samples at 22050 Hz, plain or delta-coded.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mkdata.h"

namespace mkdata {

namespace {

// Turns text recipes into 8-bit samples and packs them into a data file with a text index. A
// recipe is parsed and checked first, then its layers are rendered one by one into a shared
// floating-point mix, and only the finished mix is scaled, faded and rounded. The database build
// reads and checks the whole set of recipes before synthesising, so a bad one stops it before
// either file is written. A single sound outside the database takes the same path without needing
// a number or name.
constexpr double kRate = 22050.0;
constexpr double kPi = 3.14159265358979323846;

// Settings that a recipe leaves out keep these defaults, except dur, which must be given because a
// layer of no length is refused.
struct Layer {
    std::string wave = "sine";  // sine, square, saw, triangle, noise
    double start = 0, dur = 0;  // seconds
    double f0 = 440, f1 = -1;   // pitch sweep (exponential); f1 < 0: steady
    double amp = 1;
    double attack = 0.002;      // linear rise, seconds
    double decay = 0;           // exponential time constant, seconds; 0 = none
    double release = 0.01;      // linear fall at the layer's end, seconds
    double vib_rate = 0, vib_depth = 0;    // pitch wobble: Hz, fraction of the pitch
    double trem_rate = 0, trem_depth = 0;  // loudness wobble: Hz, 0..1
    double lp0 = 0, lp1 = -1;   // one-pole low-pass cutoff sweep, Hz (0 = off)
    // How many low-pass stages run in series. The parser's limit of 4 matches the size of the
    // filter state in render_layer.
    int poles = 1;
    double hp = 0;              // one-pole high-pass cutoff, Hz (0 = off)
    double soft = 0;            // square/saw softening: harmonics rolled off above this many
    uint32_t seed = 1;
};

struct Recipe {
    std::string file;
    // Stays -1 when the recipe gives no number, which the range check then catches.
    int number = -1;
    std::string name;
    int priority = 0;
    int coding = 0;
    double length = 0;  // seconds
    double peak = 0.6;  // of full scale
    double fade_in = 0.002, fade_out = 0.02;
    double drive = 0;   // soft saturation of the sum; 0 = none
    std::vector<Layer> layers;
};

bool bad(const Recipe& r, int line, const std::string& what) {
    if (line > 0)
        std::fprintf(stderr, "mkdata: %s:%d: %s\n", r.file.c_str(), line, what.c_str());
    else
        std::fprintf(stderr, "mkdata: %s: %s\n", r.file.c_str(), what.c_str());
    return false;
}

// The whole text must be a finite number: "12x", an empty text, "inf" and "nan" are refused.
bool to_number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == 0 && !text.empty() && std::isfinite(out);
}

bool set_layer(Layer& l, const std::string& key, const std::string& value) {
    if (key == "wave") {
        if (value != "sine" && value != "square" && value != "saw" && value != "triangle" &&
            value != "noise")
            return false;
        l.wave = value;
        return true;
    }
    double v;
    if (!to_number(value, v)) return false;
    // Maps keys to members, so a new plain numeric setting needs only an entry here. Those with a
    // range or another type are handled separately below.
    static const std::map<std::string, double Layer::*> fields = {
        {"start", &Layer::start},         {"dur", &Layer::dur},
        {"f0", &Layer::f0},               {"f1", &Layer::f1},
        {"amp", &Layer::amp},             {"attack", &Layer::attack},
        {"decay", &Layer::decay},         {"release", &Layer::release},
        {"vib_rate", &Layer::vib_rate},   {"vib_depth", &Layer::vib_depth},
        {"trem_rate", &Layer::trem_rate}, {"trem_depth", &Layer::trem_depth},
        {"lp0", &Layer::lp0},             {"lp1", &Layer::lp1},
        {"hp", &Layer::hp},               {"soft", &Layer::soft},
    };
    if (key == "poles") {
        if (v < 1 || v > 4) return false;
        l.poles = static_cast<int>(v);
        return true;
    }
    if (key == "seed") {
        l.seed = static_cast<uint32_t>(v);
        return true;
    }
    auto it = fields.find(key);
    if (it == fields.end()) return false;
    l.*(it->second) = v;
    return true;
}

// A recipe: "key value" lines and "layer key=value ..." lines; # starts a
// comment.  A sound that is not a database effect has no number or name.
bool parse_recipe(const std::string& text, Recipe& r, bool effect = true) {
    std::istringstream in(text);
    std::string raw;
    int line_no = 0;
    while (std::getline(in, raw)) {
        ++line_no;
        // Without a '#', find gives npos and substr takes the whole line.
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        if (key == "layer") {
            Layer l;
            std::string pair;
            while (words >> pair) {
                size_t eq = pair.find('=');
                if (eq == std::string::npos || !set_layer(l, pair.substr(0, eq), pair.substr(eq + 1)))
                    return bad(r, line_no, "bad layer setting '" + pair + "'");
            }
            if (l.dur <= 0) return bad(r, line_no, "layer without a duration");
            r.layers.push_back(l);
            continue;
        }
        std::string value;
        if (!(words >> value)) return bad(r, line_no, "'" + key + "' without a value");
        double v = 0;
        if (key == "name") {
            if (value.find(',') != std::string::npos || value.size() > 99)
                return bad(r, line_no, "a name has no comma and at most 99 characters");
            r.name = value;
            continue;
        }
        if (key == "coding") {
            if (value == "plain") r.coding = 0;
            else if (value == "delta") r.coding = 1;
            else return bad(r, line_no, "coding is plain or delta");
            continue;
        }
        if (!to_number(value, v)) return bad(r, line_no, "'" + value + "' is not a number");
        // The number and priority lose any fraction here; ranges are checked after the loop, once
        // the defaults have been overridden.
        if (key == "effect") r.number = static_cast<int>(v);
        else if (key == "priority") r.priority = static_cast<int>(v);
        else if (key == "length") r.length = v;
        else if (key == "peak") r.peak = v;
        else if (key == "fade_in") r.fade_in = v;
        else if (key == "fade_out") r.fade_out = v;
        else if (key == "drive") r.drive = v;
        else return bad(r, line_no, "unknown setting '" + key + "'");
    }
    if (effect && (r.number < 0 || r.number > 2113)) return bad(r, 0, "effect number missing or above 2113");
    if (effect && r.name.empty()) return bad(r, 0, "name missing");
    if (r.length <= 0 || r.length > 3) return bad(r, 0, "length must be above 0 and at most 3 s");
    if (r.drive < 0 || r.drive > 10) return bad(r, 0, "drive is 0..10");
    if (r.peak <= 0 || r.peak > 0.95) return bad(r, 0, "peak must be above 0 and at most 0.95");
    if (r.priority < 0 || r.priority > 255) return bad(r, 0, "priority is 0..255");
    if (r.layers.empty()) return bad(r, 0, "no layers");
    return true;
}

// Band-limited-ish oscillators: square and saw are built from a handful of
// harmonics so that they stay clean at 22 kHz.
double oscillate(const std::string& wave, double phase, double freq, double soft) {
    // Counts the harmonics that stay 500 Hz below half the sample rate. At 1000 Hz that is 10525 /
    // 1000, so 10, and a square uses the odd ones from 1 to 9. The count is held between 1 and 40,
    // so a very high pitch keeps its fundamental.
    double limit = std::floor((kRate / 2.0 - 500.0) / std::max(freq, 1.0));
    if (soft > 0) limit = std::min(limit, soft);
    int harmonics = static_cast<int>(std::max(1.0, std::min(limit, 40.0)));
    double x = 0;
    if (wave == "sine") return std::sin(2 * kPi * phase);
    if (wave == "square") {
        for (int k = 1; k <= harmonics; k += 2) x += std::sin(2 * kPi * k * phase) / k;
        // The factors after the sums bring each full series to a range of about -1 to 1, so that
        // amp means much the same for the different waves.
        return x * 4 / kPi;
    }
    if (wave == "saw") {
        for (int k = 1; k <= harmonics; ++k) x += std::sin(2 * kPi * k * phase) / k * ((k & 1) ? 1 : -1);
        return x * 2 / kPi;
    }
    // triangle
    for (int k = 1; k <= harmonics; k += 2)
        x += std::sin(2 * kPi * k * phase) / (double(k) * k) * (((k / 2) & 1) ? -1 : 1);
    return x * 8 / (kPi * kPi);
}

// Adds one layer to the mix, leaving what earlier layers put there. Samples past the end of the
// mix are dropped. Phase and filter state carry over from sample to sample, so the loop must run
// in order.
void render_layer(const Layer& l, std::vector<double>& out) {
    const size_t first = static_cast<size_t>(l.start * kRate);
    const size_t n = static_cast<size_t>(l.dur * kRate);
    // The noise depends only on the seed, so a rebuild gives the same samples, and two noise
    // layers with one seed get the same sequence.
    uint32_t rng = l.seed * 2654435761u + 12345u;
    double phase = 0;
    double lp[4] = {0, 0, 0, 0};
    double hp_prev_in = 0, hp_out = 0;
    for (size_t i = 0; i < n && first + i < out.size(); ++i) {
        // u runs from 0 at the first sample to exactly 1 at the last; the test avoids dividing by
        // zero for a single sample.
        const double t = i / kRate, u = n > 1 ? double(i) / double(n - 1) : 0;
        // Equal times give equal pitch ratios: a sweep from 800 to 200 Hz passes 400 Hz halfway,
        // not 500.
        double f = l.f1 > 0 ? l.f0 * std::pow(l.f1 / l.f0, u) : l.f0;
        if (l.vib_rate > 0) f *= 1 + l.vib_depth * std::sin(2 * kPi * l.vib_rate * t);
        double x;
        if (l.wave == "noise") {
            // The generator relies on unsigned wrap-around. Its upper 24 bits are mapped to -1 up
            // to just below 1.
            rng = rng * 1664525u + 1013904223u;
            x = (double(rng >> 8) / double(1u << 24)) * 2 - 1;
        } else {
            x = oscillate(l.wave, phase, f, l.soft);
            // Adding up phase, rather than computing it from t, keeps the wave continuous while
            // sweep or vibrato changes the pitch. Only the fraction is kept.
            phase += f / kRate;
            phase -= std::floor(phase);
        }
        if (l.lp0 > 0) {
            double fc = l.lp1 > 0 ? l.lp0 * std::pow(l.lp1 / l.lp0, u) : l.lp0;
            // The share of the remaining distance that a stage moves per sample: about 0.25 for a
            // cutoff of 1000 Hz, nearer 1 for higher ones. It is worked out per sample because the
            // cutoff may sweep.
            double a = 1 - std::exp(-2 * kPi * fc / kRate);
            // Each stage filters the output of the one before, so more poles cut the highs more
            // steeply.
            for (int p = 0; p < l.poles; ++p) {
                lp[p] += a * (x - lp[p]);
                x = lp[p];
            }
        }
        if (l.hp > 0) {
            double a = 1 / (1 + 2 * kPi * l.hp / kRate);
            // Passes on changes of the input and lets a constant level decay to zero.
            hp_out = a * (hp_out + x - hp_prev_in);
            hp_prev_in = x;
            x = hp_out;
        }
        // The envelope comes after the filters, so their memory cannot smear the attack or the
        // release.
        double env = l.amp;
        if (l.attack > 0 && t < l.attack) env *= t / l.attack;
        if (l.decay > 0) env *= std::exp(-t / l.decay);
        // The last sample has to_end = 0 and so ends at silence when a release is set. A layer cut
        // short by the recipe's length never gets there, and the recipe's own fade has to end it.
        const double to_end = (n - 1 - i) / kRate;
        if (l.release > 0 && to_end < l.release) env *= to_end / l.release;
        // Swings between full loudness and 1 - trem_depth, starting at full: a depth of 0.5 goes
        // down to half.
        if (l.trem_rate > 0) env *= 1 - l.trem_depth * 0.5 * (1 - std::cos(2 * kPi * l.trem_rate * t));
        out[first + i] += x * env;
    }
}

// The effect as unsigned 8-bit samples: summed layers scaled to the peak,
// faded at both ends so that it begins and ends at 80h.
std::vector<uint8_t> synthesise(const Recipe& r) {
    const size_t n = static_cast<size_t>(r.length * kRate);
    std::vector<double> mix(n, 0.0);
    for (const Layer& l : r.layers) render_layer(l, mix);
    double top = 0;
    for (double v : mix) top = std::max(top, std::fabs(v));
    // Saturation raises the body of a noisy sound against its peaks, so an
    // explosion is loud without being clipped.
    if (r.drive > 0 && top > 0) {
        // Dividing by tanh(drive) keeps the loudest sample at 1 while quieter ones rise: with
        // drive 2, a sample at half the top goes from 0.5 to about 0.79.
        for (double& v : mix) v = std::tanh(r.drive * v / top) / std::tanh(r.drive);
        top = 1;
        for (double v : mix) top = std::max(top, std::fabs(v));
    }
    // Silence keeps a scale of 0 instead of dividing by zero. A peak of 0.6 puts the loudest
    // sample at 76.2 steps from the middle, before the fades.
    const double scale = top > 0 ? r.peak * 127.0 / top : 0;
    const size_t fade_in = static_cast<size_t>(r.fade_in * kRate);
    // At least one sample, so the division below is defined and the last sample still becomes 128.
    // A fade_in of 0 needs no such floor, as its branch is then not entered.
    const size_t fade_out = std::max<size_t>(1, static_cast<size_t>(r.fade_out * kRate));
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        double g = scale;
        if (i < fade_in) g *= double(i) / double(fade_in);
        if (n - 1 - i < fade_out) g *= double(n - 1 - i) / double(fade_out);
        long v = std::lround(mix[i] * g);
        v = std::clamp(v, -127L, 127L);
        out[i] = static_cast<uint8_t>(v + 128);
    }
    return out;
}

}  // namespace

// Leaves out untouched when the recipe is refused.
bool synthesise_recipe(const std::string& file, const std::string& text, std::vector<uint8_t>& out) {
    Recipe r;
    r.file = file;
    if (!parse_recipe(text, r, false)) return false;
    out = synthesise(r);
    return true;
}

bool build_sfx(const std::string& data_dir, const std::string& out_dir) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(data_dir) / "sfx";
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
    if (ec || files.empty()) {
        std::fprintf(stderr, "mkdata: no sound-effect recipes in '%s'\n", dir.string().c_str());
        return false;
    }
    // Directory order is not fixed; sorting makes the order of messages the same from run to run.
    std::sort(files.begin(), files.end());

    std::vector<Recipe> recipes;
    for (const fs::path& f : files) {
        std::string text;
        if (!read_text(f.string(), text)) return false;
        Recipe r;
        r.file = f.filename().string();
        if (!parse_recipe(text, r)) return false;
        // Effect numbers must be unique across the recipes, whatever the names.
        for (const Recipe& o : recipes)
            if (o.number == r.number) {
                std::fprintf(stderr, "mkdata: %s: effect %d also in %s\n", r.file.c_str(), r.number,
                             o.file.c_str());
                return false;
            }
        recipes.push_back(std::move(r));
    }
    std::sort(recipes.begin(), recipes.end(),
              [](const Recipe& a, const Recipe& b) { return a.number < b.number; });

    std::vector<uint8_t> dbo;
    std::string dbk = "Kestrion sound effects: 8-bit unsigned mono, 22050 Hz.\r\n\x1A\r\n";
    for (const Recipe& r : recipes) {
        std::vector<uint8_t> samples = synthesise(r);
        // The byte position where this effect starts, which the index line records. One sample
        // takes one byte, so the sample count is also its stored length.
        const size_t offset = dbo.size();
        uint8_t prev = 0;
        for (size_t k = 0; k < samples.size(); ++k) {
            uint8_t s = samples[k];
            // Differences wrap modulo 256: samples 128, 130, 127 are stored as 128, 2, 253, and
            // adding them up in 8 bits restores them. The first sample is stored as it is, so an
            // effect can be decoded without the one before it.
            dbo.push_back(r.coding == 1 && k > 0 ? static_cast<uint8_t>(s - prev) : s);
            prev = s;
        }
        // The parser's limit of 99 characters for a name keeps the line within this buffer.
        char line[200];
        std::snprintf(line, sizeof line, "%s,@%d,%zu,%zu,%d,22050,i%d\r\n", r.name.c_str(), r.number,
                      offset, samples.size(), r.coding, r.priority);
        dbk += line;
    }
    const std::string base = (fs::path(out_dir) / "ksnsfx").string();
    // The data goes first, so a failure there leaves the old index in place.
    return write_file(base + ".dbo", dbo) &&
           write_file(base + ".dbk", std::vector<uint8_t>(dbk.begin(), dbk.end()));
}

}  // namespace mkdata
