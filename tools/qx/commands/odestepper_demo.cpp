// The odestepper stop of the tour: the compiled damped-oscillator example under a unit step
// force, for several stiffness and damping pairs at once, written as CSV; every set settles at
// 1 / stiffness.
#include <cmath>
#include <fstream>
#include <iostream>

#include "qx_errors.h"
#include "registry.h"
#include "simulate.h"

namespace qx {
namespace {

void runOdestepperDemo(Context& context, const std::filesystem::path& folder) {
  SimulationRequest request;
  request.model = "damped_oscillator";
  request.solver = "ode45";
  for (int k = 0; k <= 400; ++k) request.data.rows.push_back({0.1 * k, k == 0 ? 0.0 : 1.0});
  request.data.header = {"t", "force"};
  const Json stiffness = {1, 4, 9, 4};
  const Json damping = {0.5, 1, 3, 0.2};
  request.parameters = Json{stiffness, damping};  // one column per set
  request.x0 = Json{{0}, {0}};
  request.options = Json{{"RelTol", 1e-6}, {"AbsTol", 1e-9}};
  const SimulationResult result = simulate(context, request);
  const auto file = folder / "oscillator.csv";
  std::ofstream out(file);
  writeSimulationCsv(result, request.data, out);
  std::cout << "damped_oscillator, " << stiffness.size() << " parameter sets, ode45 over "
            << request.data.rows.size() << " samples -> " << file.string() << "\n";
  const size_t last = request.data.rows.size() - 1;
  for (size_t s = 0; s < stiffness.size(); ++s) {
    const double k = stiffness[s], c = damping[s];
    const double settled = vqGetPr(result.outputs.get())[s * (last + 1) + last];
    std::cout << "  stiffness " << k << ", damping " << c << ": x(40) = " << settled << " (rest at "
              << 1 / k << ")\n";
    if (std::abs(settled - 1 / k) > 1e-2 || vqGetLogicals(result.failed.get())[s]) {
      throw host_errors::demo::unexpected("set " + std::to_string(s + 1) + " did not settle");
    }
  }
}

}  // namespace
}  // namespace qx

QX_REGISTER_DEMO_STEP(70, "odestepper: a compiled oscillator model for four parameter sets",
                      qx::runOdestepperDemo);
