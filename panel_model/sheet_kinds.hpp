#pragma once
// The kinds of a sheet of the panel model: the KP entry of its patch record, as the set-up
// and the solver read it.
namespace kelvo::panel_model {

inline constexpr int kKnownPotentialSheet = 1;  // known potential, solved and filed like the free surface
inline constexpr int kHullSheet = 2;            // the body's hull (wet or dry by its MP entry)
inline constexpr int kFreeSurfaceSheet = 3;     // the free surface

}  // namespace kelvo::panel_model
