// Visits a variant with one lambda per alternative: std::visit(Overloaded{...}, v).
#pragma once

namespace pelmora {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelled out for clang, which builds the fuzz targets and doesn't deduce it from
// the aggregate yet.
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace pelmora
