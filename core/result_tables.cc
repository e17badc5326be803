// Result records and the report files they are written to.
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "diversity_core.h"

void size_contribution_table(contribution_table& table, int32_t rows) {
  const auto size = static_cast<size_t>(rows);
  table.count = rows;
  table.index.assign(size, 0);
  table.v_without.assign(size, 0.0);
  table.dv.assign(size, 0.0);
  table.dv_percent.assign(size, 0.0);
}

// The row must exist already, so size_contribution_table comes first. With V(S) = 6 and V(S-i) =
// 4.5, dV is 1.5 and the share 1.5 / 6 * 100 = 25. A V(S) of zero gives no finite share.
void fill_contribution_row(contribution_table& table, int32_t row, int32_t index, double v_set,
                           double v_without) {
  const auto r = static_cast<size_t>(row);
  table.index[r] = index;
  table.v_without[r] = v_without;
  table.dv[r] = v_set - v_without;
  table.dv_percent[r] = table.dv[r] / v_set * 100.0;
}

void free_result_table(path_table& table) {
  // Assigning an empty vector gives the storage back; clear() would keep its capacity.
  table.representative = std::vector<int32_t>();
  table.link = std::vector<int32_t>();
  table.distance = std::vector<double>();
  table.cumulated = std::vector<double>();
  table.count = 0;
}

void free_result_table(contribution_table& table) {
  table.index = std::vector<int32_t>();
  table.v_without = std::vector<double>();
  table.dv = std::vector<double>();
  table.dv_percent = std::vector<double>();
  table.count = 0;
}

report_file::~report_file() {
  if (file_ != nullptr) std::fclose(file_);
}

int32_t report_file::open(const char* name, const char* mode) {
  name_ = name;
  error_ = 0;
  file_ = std::fopen(name, mode);
  if (file_ == nullptr) {
    std::perror(name);
    return 1;
  }
  return 0;
}

void report_file::print(const char* format, ...) {
  // After a failure nothing more is written, so the first error is the one kept.
  if (file_ == nullptr || error_ != 0) return;
  std::va_list args;
  va_start(args, format);
  const int written = std::vfprintf(file_, format, args);
  va_end(args);
  if (written < 0) error_ = errno != 0 ? errno : EIO;
}

int32_t report_file::close() {
  if (file_ == nullptr) return 1;
  // Cleared so that an older error is not taken for this one; EIO stands in when no code is set.
  errno = 0;
  if (std::fflush(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  if (std::ferror(file_) != 0 && error_ == 0) error_ = EIO;
  errno = 0;
  // Closes even after an earlier error, since buffered data may fail only here. The null pointer
  // then keeps the destructor from closing twice.
  if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  file_ = nullptr;
  if (error_ != 0) {
    std::fprintf(stderr, "%s: %s\n", name_, std::strerror(error_));
    return 1;
  }
  return 0;
}
