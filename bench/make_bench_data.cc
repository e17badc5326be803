// Writes the benchmark's distance matrices into a folder. The random bits and
// every distribution are this file's own (no std::*_distribution, whose
// draws differ between standard libraries, and no library log or cosine,
// whose last bits differ between C libraries), so each file comes out byte
// for byte the same wherever it is built.
//
//   make_bench_data <folder>               the files kept in the repository
//   make_bench_data <folder> --all         those and the large ones
//   make_bench_data <folder> <file>...     only the files named

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// ---- Random bits: xoshiro256**, its state filled by splitmix64. ----

uint64_t splitmix64(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Natural logarithm from + - * / alone: x = m 2^e with m in [1/sqrt 2, sqrt 2),
// log m = 2 atanh((m - 1) / (m + 1)) by its series; |s| < 0.172, so twelve
// terms reach below the last bit.
double log_of(double x) {
  int e = 0;
  double m = std::frexp(x, &e);
  if (m < 0.70710678118654752440) {
    m *= 2;
    --e;
  }
  const double s = (m - 1) / (m + 1);
  const double s2 = s * s;
  double tail = 0;
  for (int k = 12; k >= 1; --k) tail = s2 * (1.0 / (2 * k + 1) + tail);
  const double log_m = 2 * s + 2 * s * tail;
  // ln 2 in two parts, the first with trailing zero bits so that e times it is exact.
  const double ln2_hi = 6.93147180369123816490e-01;
  const double ln2_lo = 1.90821492927058770002e-10;
  return e * ln2_hi + (log_m + e * ln2_lo);
}

// cos and sin of 2 pi u for u in [0, 1): the quarter turn exactly from 4u,
// then the series on [0, pi/2), whose 13th terms are below 1e-19.
void turn(double u, double& cosine, double& sine) {
  const double t = 4 * u;
  const int quarter = static_cast<int>(t);
  const double x = (t - quarter) * 1.57079632679489661923;
  const double x2 = x * x;
  double c = 1;
  double s = 1;
  for (int k = 12; k >= 1; --k) {
    c = 1 - x2 / ((2.0 * k - 1) * (2.0 * k)) * c;
    s = 1 - x2 / ((2.0 * k) * (2.0 * k + 1)) * s;
  }
  s *= x;
  switch (quarter) {
    case 0:
      cosine = c, sine = s;
      break;
    case 1:
      cosine = -s, sine = c;
      break;
    case 2:
      cosine = -c, sine = -s;
      break;
    default:
      cosine = s, sine = -c;
      break;
  }
}

class random_bits {
 public:
  explicit random_bits(uint64_t key) {
    for (uint64_t& word : state_) word = splitmix64(key);
  }

  uint64_t next() {
    const uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

  // [0, 1) on a grid of 2^-53.
  double uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }

  // (0, 1], for a logarithm.
  double uniform_above_zero() { return static_cast<double>((next() >> 11) + 1) * 0x1p-53; }

  // 0 to k - 1, each equally likely: draws below 2^64 mod k are thrown away.
  uint64_t below(uint64_t k) {
    const uint64_t thrown = (0 - k) % k;
    for (;;) {
      const uint64_t x = next();
      if (x >= thrown) return x % k;
    }
  }

  int32_t between(int32_t low, int32_t high) {
    return low + static_cast<int32_t>(below(static_cast<uint64_t>(high - low + 1)));
  }

  double exponential() { return -log_of(uniform_above_zero()); }

  // Box-Muller; the second normal of a pair is the next one drawn.
  double normal() {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    const double radius = std::sqrt(-2 * log_of(uniform_above_zero()));
    double cosine = 0;
    double sine = 0;
    turn(uniform(), cosine, sine);
    spare_ = radius * sine;
    has_spare_ = true;
    return radius * cosine;
  }

  // Successes in m trials of probability q, as m Bernoulli draws: a draw
  // u < q is its 53 bits below q 2^53 rounded up.
  int32_t binomial(int32_t m, double q) {
    if (q <= 0) return 0;
    if (q >= 1) return m;
    const uint64_t threshold = static_cast<uint64_t>(std::ceil(q * 0x1p53));
    int32_t successes = 0;
    for (int32_t i = 0; i < m; ++i) successes += (next() >> 11) < threshold ? 1 : 0;
    return successes;
  }

 private:
  std::array<uint64_t, 4> state_{};
  double spare_ = 0;
  bool has_spare_ = false;
};

// Each file has its own stream, keyed by its name.
uint64_t name_key(const std::string& name) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// ---- Trees by random joins. ----

// Nodes 0 to n - 1 are the leaves; join k makes node n + k of children[k].
struct join_tree {
  int32_t leaves = 0;
  std::vector<std::array<int32_t, 2>> children;
};

join_tree random_joins(int32_t n, random_bits& random) {
  join_tree tree;
  tree.leaves = n;
  std::vector<int32_t> current(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) current[static_cast<size_t>(i)] = i;
  for (int32_t node = n; current.size() > 1; ++node) {
    const size_t i = static_cast<size_t>(random.below(current.size()));
    size_t j = static_cast<size_t>(random.below(current.size() - 1));
    if (j >= i) ++j;
    tree.children.push_back({current[i], current[j]});
    const size_t high = std::max(i, j);
    const size_t low = std::min(i, j);
    current[high] = current.back();
    current.pop_back();
    current[low] = current.back();
    current.pop_back();
    current.push_back(node);
  }
  return tree;
}

struct matrix {
  int32_t n = 0;
  std::vector<double> values;
  double& at(int32_t i, int32_t j) {
    return values[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)];
  }
};

matrix zero_matrix(int32_t n) {
  matrix m;
  m.n = n;
  m.values.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  return m;
}

// Walks the joins in their order; at each, calls across(left members, right members).
void each_join(const join_tree& tree, std::vector<std::vector<int32_t>> members,
               const std::function<void(int32_t join, const std::vector<int32_t>&,
                                        const std::vector<int32_t>&)>& across) {
  for (size_t k = 0; k < tree.children.size(); ++k) {
    const auto [left, right] = tree.children[k];
    across(static_cast<int32_t>(k), members[static_cast<size_t>(left)],
           members[static_cast<size_t>(right)]);
    std::vector<int32_t> joined = std::move(members[static_cast<size_t>(left)]);
    const std::vector<int32_t>& other = members[static_cast<size_t>(right)];
    joined.insert(joined.end(), other.begin(), other.end());
    members.push_back(std::move(joined));
  }
}

std::vector<std::vector<int32_t>> single_members(int32_t n) {
  std::vector<std::vector<int32_t>> members(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) members[static_cast<size_t>(i)] = {i};
  return members;
}

// The distance of two elements is the height of their lowest common join.
void fill_heights(const join_tree& tree, std::vector<std::vector<int32_t>> members,
                  const std::vector<double>& join_height, matrix& d) {
  each_join(tree, std::move(members),
            [&](int32_t k, const std::vector<int32_t>& left, const std::vector<int32_t>& right) {
              for (const int32_t x : left)
                for (const int32_t y : right)
                  d.at(x, y) = d.at(y, x) = join_height[static_cast<size_t>(k)];
            });
}

// ---- The kinds. ----

constexpr int32_t kLoci = 20;
constexpr int32_t kAlleles = 8;
constexpr int32_t kGenes = 2000;        // effective size 1,000, diploid
constexpr int32_t kGenesSampled = 100;  // 50 individuals

using allele_weights = std::array<double, kAlleles>;  // counts, or frequencies at the root
using population = std::array<allele_weights, kLoci>;

// A multinomial sample of m genes from the weights, as successive binomials.
allele_weights draw_genes(const allele_weights& from, int32_t m, random_bits& random) {
  allele_weights tail{};
  double sum = 0;
  for (int32_t a = kAlleles - 1; a >= 0; --a)
    tail[static_cast<size_t>(a)] = sum += from[static_cast<size_t>(a)];
  allele_weights to{};
  int32_t remaining = m;
  for (size_t a = 0; a + 1 < kAlleles; ++a) {
    int32_t count = 0;
    if (remaining > 0 && from[a] > 0) count = random.binomial(remaining, from[a] / tail[a]);
    to[a] = count;
    remaining -= count;
  }
  to[kAlleles - 1] = remaining;
  return to;
}

struct nei_sample {
  // Allele counts of the 100 genes sampled, per population and locus.
  std::vector<std::array<std::array<int32_t, kAlleles>, kLoci>> counts;
};

void drift_down(const join_tree& tree, int32_t node, const population& at_node, random_bits& random,
                nei_sample& sample) {
  if (node < tree.leaves) {
    auto& leaf = sample.counts[static_cast<size_t>(node)];
    for (size_t locus = 0; locus < kLoci; ++locus) {
      const allele_weights genes = draw_genes(at_node[locus], kGenesSampled, random);
      for (size_t a = 0; a < kAlleles; ++a) leaf[locus][a] = static_cast<int32_t>(genes[a]);
    }
    return;
  }
  for (const int32_t child : tree.children[static_cast<size_t>(node - tree.leaves)]) {
    const int32_t generations = random.between(10, 100);
    population p = at_node;
    for (int32_t g = 0; g < generations; ++g)
      for (allele_weights& locus : p) locus = draw_genes(locus, kGenes, random);
    drift_down(tree, child, p, random, sample);
  }
}

struct nei_result {
  matrix d;
  double he = 0;  // mean of 1 - sum p^2 over loci and populations, sample frequencies
  int32_t offset = 0;
};

// Nei's standard distance from the sample frequencies. In counts c = 100 x,
// Jxy / sqrt(Jx Jy) = Sxy / sqrt(Sx Sy) with S the sums over loci and alleles
// of the count products: whole numbers, exact in doubles.
bool nei_distances(const nei_sample& sample, matrix& d, int32_t& zero_i, int32_t& zero_j) {
  const int32_t n = d.n;
  std::vector<double> self(static_cast<size_t>(n));
  auto product = [&](int32_t i, int32_t j) {
    int64_t sum = 0;
    for (size_t locus = 0; locus < kLoci; ++locus)
      for (size_t a = 0; a < kAlleles; ++a)
        sum += int64_t{sample.counts[static_cast<size_t>(i)][locus][a]} *
               sample.counts[static_cast<size_t>(j)][locus][a];
    return static_cast<double>(sum);
  };
  for (int32_t i = 0; i < n; ++i) self[static_cast<size_t>(i)] = product(i, i);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      const double cross = product(i, j);
      if (cross == 0) {
        zero_i = i, zero_j = j;
        return false;
      }
      const double ratio =
          cross / std::sqrt(self[static_cast<size_t>(i)] * self[static_cast<size_t>(j)]);
      d.at(i, j) = d.at(j, i) = ratio >= 1 ? 0.0 : -log_of(ratio);
    }
  }
  return true;
}

nei_result nei_kind(const std::string& name, int32_t n) {
  for (int32_t offset = 0;; ++offset) {
    random_bits random(name_key(name) + static_cast<uint64_t>(offset));
    const join_tree tree = random_joins(n, random);
    population root{};
    for (allele_weights& locus : root) {
      double sum = 0;
      for (double& p : locus) sum += p = random.exponential();
      for (double& p : locus) p /= sum;
    }
    nei_sample sample;
    sample.counts.resize(static_cast<size_t>(n));
    drift_down(tree, n + static_cast<int32_t>(tree.children.size()) - 1, root, random, sample);
    nei_result result;
    result.d = zero_matrix(n);
    result.offset = offset;
    int32_t zero_i = 0;
    int32_t zero_j = 0;
    if (!nei_distances(sample, result.d, zero_i, zero_j)) {
      std::printf("%s: Jxy = 0 between P%03d and P%03d at seed offset %d; taking offset %d\n",
                  name.c_str(), zero_i + 1, zero_j + 1, offset, offset + 1);
      continue;
    }
    double he = 0;
    for (const auto& pop : sample.counts) {
      double squares = 0;
      for (const auto& locus : pop)
        for (const int32_t c : locus) squares += static_cast<double>(c) * c;
      he += 1 - squares / (double{kLoci} * kGenesSampled * kGenesSampled);
    }
    result.he = he / n;
    return result;
  }
}

matrix ultra_random(const std::string& name, int32_t n) {
  random_bits random(name_key(name));
  const join_tree tree = random_joins(n, random);
  // Heights on a grid of 1/1024, exact in binary and in a short decimal.
  std::vector<double> height(static_cast<size_t>(2 * n - 1), 0.0);
  std::vector<double> join_height;
  for (size_t k = 0; k < tree.children.size(); ++k) {
    const auto [left, right] = tree.children[k];
    const double step = static_cast<double>(512 + random.below(1025)) / 1024;
    const double h =
        std::max(height[static_cast<size_t>(left)], height[static_cast<size_t>(right)]) + step;
    height[static_cast<size_t>(n) + k] = h;
    join_height.push_back(h);
  }
  matrix d = zero_matrix(n);
  fill_heights(tree, single_members(n), join_height, d);
  return d;
}

matrix ultra_comb(int32_t n) {
  matrix d = zero_matrix(n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      if (i != j) d.at(i, j) = std::max(i, j);
  return d;
}

matrix ultra_clusters4(const std::string& name, int32_t n) {
  random_bits random(name_key(name));
  const int32_t clusters = n / 4;
  const join_tree tree = random_joins(clusters, random);
  std::vector<std::vector<int32_t>> members(static_cast<size_t>(clusters));
  matrix d = zero_matrix(n);
  for (int32_t c = 0; c < clusters; ++c) {
    for (int32_t x = 4 * c; x < 4 * c + 4; ++x) {
      members[static_cast<size_t>(c)].push_back(x);
      for (int32_t y = 4 * c; y < 4 * c + 4; ++y)
        if (x != y) d.at(x, y) = 1;
    }
  }
  std::vector<double> height(static_cast<size_t>(2 * clusters - 1), 1.0);
  std::vector<double> join_height;
  for (size_t k = 0; k < tree.children.size(); ++k) {
    const auto [left, right] = tree.children[k];
    const double h =
        std::max(height[static_cast<size_t>(left)], height[static_cast<size_t>(right)]) + 1;
    height[static_cast<size_t>(clusters) + k] = h;
    join_height.push_back(h);
  }
  fill_heights(tree, std::move(members), join_height, d);
  return d;
}

// The path length through a tree of random joins, each side of each join an
// edge of 0.5 to 1.5; with noise, each distance above the diagonal times
// (1 + noise e), e standard normal.
matrix additive(const std::string& name, int32_t n, double noise) {
  random_bits random(name_key(name));
  const join_tree tree = random_joins(n, random);
  std::vector<double> to_top(static_cast<size_t>(n), 0.0);
  matrix d = zero_matrix(n);
  each_join(tree, single_members(n),
            [&](int32_t, const std::vector<int32_t>& left, const std::vector<int32_t>& right) {
              const double left_edge = 0.5 + random.uniform();
              const double right_edge = 0.5 + random.uniform();
              for (const int32_t x : left) to_top[static_cast<size_t>(x)] += left_edge;
              for (const int32_t y : right) to_top[static_cast<size_t>(y)] += right_edge;
              for (const int32_t x : left)
                for (const int32_t y : right)
                  d.at(x, y) = d.at(y, x) =
                      to_top[static_cast<size_t>(x)] + to_top[static_cast<size_t>(y)];
            });
  if (noise > 0) {
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = i + 1; j < n; ++j)
        d.at(i, j) = d.at(j, i) = d.at(i, j) * (1 + noise * random.normal());
  }
  return d;
}

matrix uniform_random(const std::string& name, int32_t n) {
  random_bits random(name_key(name));
  matrix d = zero_matrix(n);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = i + 1; j < n; ++j) d.at(i, j) = d.at(j, i) = random.uniform();
  return d;
}

// ---- Output. ----

// Ten significant digits keep the files compact; the join heights on their
// grid of 1/1024 are written in full, as their decimals end within twelve.
bool write_matrix(const std::string& path, const char* prefix, matrix& d, bool exact) {
  int width = 1;
  for (int32_t n = d.n; n >= 10; n /= 10) ++width;
  if (std::strcmp(prefix, "P") == 0) width = std::max(width, 3);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "Cannot write %s\n", path.c_str());
    return false;
  }
  std::string line;
  char number[40];
  std::fprintf(out, "%d\n", d.n);
  for (int32_t i = 0; i < d.n; ++i) {
    const std::string digits = std::to_string(i + 1);
    line = prefix + std::string(static_cast<size_t>(width) - digits.size(), '0') + digits;
    for (int32_t j = 0; j < d.n; ++j) {
      const double v = d.at(i, j);
      std::snprintf(number, sizeof number, exact ? "%.12g" : "%.10g", v);
      if (exact && std::strtod(number, nullptr) != v) {
        std::fprintf(stderr, "%s: %.17g is not written exactly\n", path.c_str(), v);
        std::fclose(out);
        return false;
      }
      line += '\t';
      line += number;
    }
    line += '\n';
    std::fputs(line.c_str(), out);
  }
  const bool ok = std::ferror(out) == 0;
  return std::fclose(out) == 0 && ok;
}

struct spread {
  double min = 0, median = 0, max = 0;
};

spread distance_spread(matrix& d) {
  std::vector<double> above;
  for (int32_t i = 0; i < d.n; ++i)
    for (int32_t j = i + 1; j < d.n; ++j) above.push_back(d.at(i, j));
  std::sort(above.begin(), above.end());
  const size_t half = above.size() / 2;
  const double median = above.size() % 2 == 1 ? above[half] : (above[half - 1] + above[half]) / 2;
  return {above.front(), median, above.back()};
}

struct bench_file {
  std::string name;  // without .txt; it keys the file's random stream
  const char* prefix;
  bool exact;
  bool large;  // above about 3 MB: written on demand, not kept in the repository
  std::function<matrix(nei_result*)> make;
};

std::vector<bench_file> all_files() {
  std::vector<bench_file> files;
  for (const int32_t n : {48, 56, 64, 82, 200}) {
    for (int seed = 1; seed <= 4; ++seed) {
      const std::string name = "nei-" + std::to_string(n) + "-" + std::to_string(seed);
      files.push_back({name, "P", false, false, [name, n](nei_result* nei) {
                         *nei = nei_kind(name, n);
                         return nei->d;
                       }});
    }
  }
  files.push_back({"ultra-random-1024", "E", true, true,
                   [](nei_result*) { return ultra_random("ultra-random-1024", 1024); }});
  files.push_back(
      {"ultra-comb-1024", "E", true, true, [](nei_result*) { return ultra_comb(1024); }});
  files.push_back({"ultra-clusters4-1024", "E", true, true,
                   [](nei_result*) { return ultra_clusters4("ultra-clusters4-1024", 1024); }});
  for (int seed = 1; seed <= 4; ++seed) {
    const std::string name = "additive-256-" + std::to_string(seed);
    files.push_back(
        {name, "E", false, false, [name](nei_result*) { return additive(name, 256, 0.0); }});
  }
  for (int seed = 1; seed <= 4; ++seed) {
    const std::string name = "additive-noise-64-" + std::to_string(seed);
    files.push_back(
        {name, "E", false, false, [name](nei_result*) { return additive(name, 64, 0.05); }});
  }
  files.push_back({"random-64-1", "E", false, false,
                   [](nei_result*) { return uniform_random("random-64-1", 64); }});
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: %s <folder> [--all | <file>...]\n", argv[0]);
    return 1;
  }
  const std::string folder = argv[1];
  bool all = false;
  std::vector<std::string> wanted;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--all") == 0)
      all = true;
    else
      wanted.push_back(argv[i]);
  }
  std::vector<bench_file> files = all_files();
  for (const std::string& w : wanted) {
    if (std::none_of(files.begin(), files.end(),
                     [&](const bench_file& f) { return f.name + ".txt" == w; })) {
      std::fprintf(stderr, "No such file: %s\n", w.c_str());
      return 1;
    }
  }
  std::filesystem::create_directories(folder);
  std::map<int32_t, std::vector<double>> he_by_size;
  for (const bench_file& f : files) {
    const std::string file = f.name + ".txt";
    const bool chosen = wanted.empty()
                            ? all || !f.large
                            : std::find(wanted.begin(), wanted.end(), file) != wanted.end();
    if (!chosen) continue;
    nei_result nei;
    matrix d = f.make(&nei);
    const std::string path = folder + "/" + file;
    if (!write_matrix(path, f.prefix, d, f.exact)) return 1;
    const spread s = distance_spread(d);
    std::printf("%-26s %5d elements %10ju bytes  distances %.6g / %.6g / %.6g (min / median / max)",
                file.c_str(), d.n, static_cast<uintmax_t>(std::filesystem::file_size(path)), s.min,
                s.median, s.max);
    if (f.prefix[0] == 'P') {
      std::printf("  He %.4f (x 100/99: %.4f), seed offset %d", nei.he, nei.he * 100 / 99,
                  nei.offset);
      he_by_size[d.n].push_back(nei.he);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  for (const auto& [n, he] : he_by_size) {
    double sum = 0;
    for (const double h : he) sum += h;
    std::printf("Nei, %d populations: mean He %.4f over %zu files (x 100/99: %.4f)\n", n,
                sum / static_cast<double>(he.size()), he.size(),
                sum / static_cast<double>(he.size()) * 100 / 99);
  }
  return 0;
}
