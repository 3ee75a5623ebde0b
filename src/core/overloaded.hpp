// Visits a variant with one lambda per alternative: std::visit(Overloaded{...}, v).
#pragma once

namespace pelmora {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace pelmora
