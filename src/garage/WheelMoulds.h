// The shapes of the fitted wheel models, shared by the models' builder and the wheel fitter.
// A model is built around a tyre of outer radius 1 (its axle along x, its outer face towards
// +x) inside a child "Fit", which the fitter scales so the tyre's outer radius meets the
// physics wheel. A disk is built with its lip at kDiskLipRadius and fitted to the inner edge
// of the tyre on the same wheel, so a tall sidewall shows a small rim and a low one a big rim.
#pragma once

#include <string>

namespace WheelMoulds {

inline constexpr int diskCount = 43;
inline constexpr int tyreCount = 6;
/// Outer radius of the disk's lip in a model.
inline constexpr float kDiskLipRadius = 0.7f;

/// One tyre model.
struct TyreProfile {
    const char* name;
    float innerRadius;  ///< where the sidewall meets the rim (1 - sidewall height)
    float width;        ///< tread width
    float treadDepth;   ///< 0: slick
    int blocksAround;   ///< tread blocks around the tyre (0: continuous ribs)
    int ribs;           ///< tread blocks across the tyre
    float blockAngle;   ///< degrees the blocks lean (a directional pattern)
    bool whiteWall;     ///< a light band on the sidewall
    bool shoulderLugs;  ///< blocks that run over the shoulder onto the sidewall
};

/// One disk model.
enum class SpokeStyle { Bar, Split, Turbine, Mesh, Solid };
struct DiskProfile {
    int spokes;        ///< spoke count (holes for a solid disk)
    SpokeStyle style;
    float dish;        ///< how far the hub sits in from the lip, model units
    float lipWidth;    ///< radial width of the lip ring
    float spokeWidth;  ///< tangential width of a spoke
    float hubRadius;
};

/// The tyre at `index`; an index outside 0..5 reads as tyre 0.
const TyreProfile& tyreProfile(int index);
/// The disk at `index`; an index outside 0..42 reads as disk 0.
DiskProfile diskProfile(int index);

/// "Wheels/Moulds/Disk_<i>" and "Wheels/Moulds/Tyre_<i>".
std::string diskPath(int index);
std::string tyrePath(int index);
/// The index in a model path ("Wheels/Moulds/Tyre_3" -> 3); -1 when the path names no model
/// of that kind or an index out of range.
int diskIndexOf(const std::string& path);
int tyreIndexOf(const std::string& path);

}  // namespace WheelMoulds
