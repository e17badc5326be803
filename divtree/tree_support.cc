/*
 * Writes the support table of a tree, one row per join. The clusters are rebuilt from the path, so
 * row k takes its cluster, `distance[k]` and `counts[k]` by the same index, and `counts` must
 * follow the path's join order. `replicates` is a divisor and must be above zero.
 */
#include "tree_support.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console_frame.h"
#include "name_text.h"
#include "report_file.h"

int32_t write_support_report(const path_table& path, const std::vector<size_t>& counts,
                             size_t replicates, const std::vector<int32_t>& leaves,
                             const element_names& names, std::optional<size_t> proven) {
  report_file file;
  if (file.open(tree_replicates_name) != 0) return 1;
  file.print("join\theight\tsupport\treplicates\tleaves\n");
  const std::vector<element_subset> clusters = path_clusters(path);
  for (size_t k = 0; k < clusters.size(); ++k) {
    file.print("%llu\t%lf\t%lf\t%llu\t", static_cast<unsigned long long>(k + 1), path.distance[k],
               100.0 * static_cast<double>(counts[k]) / static_cast<double>(replicates),
               static_cast<unsigned long long>(counts[k]));
    // A blank between names, each one field as written_name writes it.
    std::string field;
    // Walks the leaf order and tests membership, so that the names come in the order of `leaves`
    // and not by element index.
    for (const int32_t leaf : leaves) {
      if (!contains(clusters[k], leaf)) continue;
      field += (field.empty() ? "" : " ") + written_name(names.name(leaf));
    }
    file.print("%s\n", tsv_field(field).c_str());
  }
  // After the rows, as the tree report's bound: a report of replicates none
  // stopped keeps its bytes.
  if (proven) {
    file.print("best paths proven in %llu of %llu replicates\n",
               static_cast<unsigned long long>(*proven),
               static_cast<unsigned long long>(replicates));
  }
  // The message below waits for a successful close, so a report that failed is not announced as
  // saved.
  if (file.close() != 0) return 1;
  std::printf("The results were saved to the file %s\n", tree_replicates_name);
  flush_console();
  return 0;
}
