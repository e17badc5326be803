// The risk file reader, against a fixed set of four elements, one name twice.
#include "fuzz_input.h"
#include "matrix_file.h"
#include "risk_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const element_names names = [] {
    element_names n;
    n.slots = {"A", "B", "A", "Dd"};
    return n;
  }();
  write_input("risks.txt", data, size);
  std::vector<double> loss;
  if (read_risks("risks.txt", names, loss) != 0) return 0;
  if (loss.size() != static_cast<size_t>(names.size())) std::abort();
  for (double z : loss) {
    if (!(z >= 0.0 && z <= 1.0)) std::abort();
  }
  return 0;
}
