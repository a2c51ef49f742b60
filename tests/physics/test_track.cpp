/*
 * Puts a plane, a ramp, a wall and a ring of waypoints into the active scene as game objects and
 * hands back raw pointers to them. The constants of the rounded rectangle feed both the waypoints
 * and the start point, so moving the loop moves its start with it. Waypoints are created as
 * children of the loop in driving order, with names numbered from 0.
 */
#include "physics/test_track.h"

#include <cmath>
#include <string>
#include <vector>

namespace test_track {

using namespace engine;

namespace {

constexpr float kCx = 0, kCz = -230, kHx = 90, kHz = 45, kR = 25;

std::vector<Vec3> loopPoints() {
    // Up the west side (+z), east along the north side, down the east side, west along the
    // south side; three points round each corner.
    std::vector<Vec3> p;
    // Angles fall by 45 degrees a point, which makes the lap clockwise seen from above. The first
    // corner has its centre at (-65, -210): 180 degrees gives (-90, -210) and 90 degrees gives
    // (-65, -185).
    auto corner = [&](float ox, float oz, float fromDeg) {
        for (int i = 0; i < 3; ++i) {
            float a = (fromDeg - 45.0f * i) * mathf::Deg2Rad;
            p.push_back({ox + kR * std::cos(a), 0, oz + kR * std::sin(a)});
        }
    };
    corner(kCx - kHx + kR, kCz + kHz - kR, 180);
    corner(kCx + kHx - kR, kCz + kHz - kR, 90);
    corner(kCx + kHx - kR, kCz - kHz + kR, 0);
    corner(kCx - kHx + kR, kCz - kHz + kR, -90);
    return p;
}

}  // namespace

Vec3 loopStart() { return {kCx - kHx, 0, kCz}; }

float loopHeading() { return 0; }

Track build() {
    Layers::setName(kTerrainLayer, "Terrain");
    Layers::setName(kWallLayer, "Wall");
    Layers::setName(kCarLayer, "Car");
    Track t;

    GameObject& plane = GameObject::create("Plane");
    plane.setLayer(kTerrainLayer);
    plane.setTag("Terrain");
    // A box 1 m thick centred at -0.5 has its top at y = 0.
    plane.transform().setPosition({0, -0.5f, 0});
    plane.addComponent<BoxCollider>().setSize({2400, 1, 2400});
    t.plane = &plane;

    // The ramp: a wedge 10 m wide rising over 14 m to 2.4 m, as a convex hull.
    GameObject& ramp = GameObject::create("Ramp");
    ramp.setLayer(kTerrainLayer);
    ramp.transform().setPosition({-120, 0, 100});
    auto& wedge = ramp.addComponent<MeshCollider>();
    wedge.setMesh({{-5, 0, 0}, {5, 0, 0}, {-5, 0, 14}, {5, 0, 14}, {-5, 2.4f, 14}, {5, 2.4f, 14}}, {});
    wedge.setConvex(true);
    t.ramp = &ramp;

    GameObject& wall = GameObject::create("Wall");
    wall.setLayer(kWallLayer);
    wall.setTag("barrier");
    wall.transform().setPosition({120, 1.5f, 80});
    wall.addComponent<BoxCollider>().setSize({24, 3, 1});
    t.wall = &wall;

    GameObject& loop = GameObject::create("WaypointsContainer");
    auto& container = loop.addComponent<WaypointsContainer>();
    int i = 0;
    for (Vec3 p : loopPoints()) {
        GameObject& w = GameObject::create("Waypoint" + std::to_string(i++), loop.transform());
        w.transform().setPosition(p);
    }
    t.loop = &container;
    return t;
}

}  // namespace test_track
