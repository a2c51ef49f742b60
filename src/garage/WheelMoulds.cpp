/*
 * Supplies the shape numbers of tyres and disks and converts between model indices and resource
 * paths. Tyres are read from a fixed table, while a disk is computed from remainders of its index,
 * so an index gives the same shape on each call. The shape lookups turn a bad index into entry 0,
 * but the path parsers answer -1, which lets a caller tell a bad path from model 0.
 */
#include "garage/WheelMoulds.h"

#include <array>
#include <algorithm>
#include <charconv>

namespace WheelMoulds {

namespace {
// Touring, Sport, Eco, Slick, AllTerrain, Retread (the catalogue's order).
constexpr std::array<TyreProfile, tyreCount> kTyres{{
    {"Touring", 0.64f, 0.80f, 0.05f, 34, 4, 0, false, false},
    {"Sport", 0.76f, 0.86f, 0.04f, 28, 2, 24, false, false},
    {"Eco", 0.62f, 0.64f, 0.035f, 0, 5, 0, false, false},
    {"Slick", 0.80f, 0.92f, 0.0f, 0, 1, 0, false, false},
    {"AllTerrain", 0.52f, 0.90f, 0.10f, 16, 3, 0, false, true},
    {"Retread", 0.60f, 0.78f, 0.05f, 24, 3, 0, true, false},
}};

// The whole text after the prefix must be one number below `count`: with 43 disks "Disk_42" gives
// 42, while "Disk_43", "Disk_4x" and a bare "Disk_" give -1. Leading zeros pass, so "Disk_07"
// reads as 7.
int parseIndex(const std::string& path, const std::string& prefix, int count) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return -1;
    int v = -1;
    const char* b = path.data() + prefix.size();
    const char* e = path.data() + path.size();
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e || v < 0 || v >= count) return -1;
    return v;
}
}  // namespace

const TyreProfile& tyreProfile(int index) {
    if (index < 0 || index >= tyreCount) index = 0;
    return kTyres[static_cast<std::size_t>(index)];
}

DiskProfile diskProfile(int index) {
    if (index < 0 || index >= diskCount) index = 0;
    // Every disk differs from its neighbours in spoke count and style; dish, lip and spoke
    // width cycle at other rates so no two share all five.
    static constexpr int kSpokes[] = {5, 6, 7, 8, 10, 4, 12, 9, 3, 14, 5};
    static constexpr SpokeStyle kStyles[] = {SpokeStyle::Bar, SpokeStyle::Split, SpokeStyle::Turbine, SpokeStyle::Mesh,
                                             SpokeStyle::Solid};
    DiskProfile d;
    // Index 13 gives 7 spokes (13 % 11 = 2) and Mesh (13 % 5 = 3), which raises them to 8; its
    // dish is 0.09, lip 0.07, spoke width 0.07 and hub 0.19.
    d.spokes = kSpokes[index % 11];
    d.style = kStyles[index % 5];
    if (d.style == SpokeStyle::Mesh) d.spokes = std::max(d.spokes, 8);
    d.dish = 0.04f + 0.05f * static_cast<float>(index % 4);
    d.lipWidth = 0.04f + 0.03f * static_cast<float>((index / 3) % 3);
    d.spokeWidth = 0.07f + 0.035f * static_cast<float>((index / 2) % 3);
    d.hubRadius = 0.13f + 0.03f * static_cast<float>((index / 5) % 3);
    // Many spokes are thinned to leave gaps: index 6 has 12, so 0.07 becomes 0.042.
    if (d.spokes >= 12) d.spokeWidth *= 0.6f;
    return d;
}

std::string diskPath(int index) { return "Wheels/Moulds/Disk_" + std::to_string(index); }
std::string tyrePath(int index) { return "Wheels/Moulds/Tyre_" + std::to_string(index); }
int diskIndexOf(const std::string& path) { return parseIndex(path, "Wheels/Moulds/Disk_", diskCount); }
int tyreIndexOf(const std::string& path) { return parseIndex(path, "Wheels/Moulds/Tyre_", tyreCount); }

}  // namespace WheelMoulds
