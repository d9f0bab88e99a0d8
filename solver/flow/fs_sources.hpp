#pragma once
// The incident wave and the propellers of the run as the free-surface steps see them: the wave
// object (its stored per-point quantities and its operations), the NOMEGA input components of a
// wave object of model 0, the transom values of the wave-point service and the propeller
// sources.
#include "platform/farray.hpp"
#include "solver/flow/fs_steps.hpp"
#include "waves/iwave.hpp"
#include "waves/lin_kernels.hpp"

namespace kelvo::solver {

// What the transom values read of the run and the motion of the pass.
struct FsTransomInputs {
  int isym = 0, imotion = 0, MODE = 0, ILIN = 0;
  const FArray<float, 2>* sdis = nullptr;       // (1:5, nmot), level 5 read
  const FArray<float, 1>* motion_dis = nullptr;  // (nmot)
  const FArray<float, 1>* x0tvg = nullptr;       // (1:5), level 5 read
  const FArray<float, 1>* y0tvg = nullptr;
  const FArray<float, 2>* EUL = nullptr;         // (3, 3)
};

class IwaveFsSources final : public FsStepSources {
 public:
  // The object, the input components and the transom inputs must outlive the sources. The
  // stored quantities of entry e are iwave.eta(e), grad_eta(1:2, e) and vel(1:3, e).
  IwaveFsSources(const waves::IWave& w, const waves::lin_components& input, const FsTransomInputs& transom);

  [[nodiscard]] std::array<float, 2> stored_slope(int e) const override;
  [[nodiscard]] std::array<float, 3> stored_vel(int e) const override;
  [[nodiscard]] float stored_elev(int e) const override;
  [[nodiscard]] std::array<float, 2> lin_slope(float x, float y, float t) const override;
  [[nodiscard]] std::array<float, 3> lin_uvw(float x, float y, float z, float t) const override;
  [[nodiscard]] float phieta(float x, float y, float z, float t) const override;
  // iwave_vel of the object: the extreme wave (model 6) or the stream-function wave (model 7).
  [[nodiscard]] std::array<float, 3> vel_nonlin(float x, float y, float z, float t) const override;
  [[nodiscard]] std::array<float, 3> acc_stream(float x, float y, float z, float t) const override;
  // the stream-function wave's own routines (model 7); other models answer 0
  [[nodiscard]] std::array<float, 3> dvel_stream(float x, float y, float z, float t) const override;
  [[nodiscard]] float phixx_stream(float x, float y, float z, float t) const override;
  [[nodiscard]] float transom_value(int q, bool anti, float t, const FsStepArrays& m) const override;
  [[nodiscard]] float prop_w(const std::array<float, 3>& p, float t, bool anti) const override;
  [[nodiscard]] float prop_dphidt(const std::array<float, 3>& p, float t, const std::array<float, 3>& u,
                                  bool anti) const override;

 private:
  const waves::IWave& w_;
  waves::lin_components input_;
  FsTransomInputs transom_;
  mutable FArray<float, 1> out_{1};  // the value of the wave-point service
};

}  // namespace kelvo::solver
