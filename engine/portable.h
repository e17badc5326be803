// What the suite asks of the compiler and the system, each with a form for
// GCC and Clang, one for MSVC and a plain fallback: the few builtins and
// attributes it uses (no other file names one directly), the probe of a
// bucket of eight words, the words shared by threads, and the allocator of
// large blocks in whole pages with its hook for the threads that write a
// block through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#if defined(_M_X64) || defined(_M_IX86)
#include <xmmintrin.h>
#endif
#endif

#if defined(__SSE2__) || (defined(_MSC_VER) && (defined(_M_X64) || _M_IX86_FP >= 2))
#include <emmintrin.h>
#define DIV_HAVE_SSE2 1
#endif

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

// Set bits of a 64-bit and of a 32-bit value. The instruction only where
// the build may assume it: without it GCC calls a library routine, slower
// than the sums below (a tenth of the pruned search's time).
inline int popcount64(uint64_t value) {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__POPCNT__)
  return __builtin_popcountll(value);
#elif defined(_MSC_VER) && defined(_M_X64)
  return static_cast<int>(__popcnt64(value));
#else
  // Sums of bit pairs, nibbles, then bytes.
  value = value - ((value >> 1) & 0x5555555555555555ull);
  value = (value & 0x3333333333333333ull) + ((value >> 2) & 0x3333333333333333ull);
  value = (value + (value >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((value * 0x0101010101010101ull) >> 56);
#endif
}

inline int popcount32(uint32_t value) {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__POPCNT__)
  return __builtin_popcount(value);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
  return static_cast<int>(__popcnt(value));
#else
  return popcount64(value);
#endif
}

// Leading zero bits of a 64-bit value; 64 for 0.
inline int leading_zeros64(uint64_t value) {
#if defined(__GNUC__) || defined(__clang__)
  return value == 0 ? 64 : __builtin_clzll(value);
#else
  int zeros = 0;
  for (uint64_t bit = uint64_t{1} << 63; bit != 0 && (value & bit) == 0; bit >>= 1) ++zeros;
  return zeros;
#endif
}

// A hint that `address` will be read soon; it never faults and may do nothing.
inline void prefetch_for_read(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
  _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
  static_cast<void>(address);
#endif
}

// A hint that `address` will be written soon.
inline void prefetch_for_write(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address, 1);
#else
  prefetch_for_read(address);
#endif
}

// The high 64 bits of a * b: maps a hash onto [0, b) without a power of two.
inline uint64_t multiply_high64(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
  return static_cast<uint64_t>((static_cast<unsigned __int128>(a) * b) >> 64);
#elif defined(_MSC_VER) && defined(_M_X64)
  return __umulh(a, b);
#else
  const uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
  const uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
  const uint64_t low = a_low * b_low;
  const uint64_t middle1 = a_high * b_low + (low >> 32);
  const uint64_t middle2 = a_low * b_high + (middle1 & 0xFFFFFFFFu);
  return a_high * b_high + (middle1 >> 32) + (middle2 >> 32);
#endif
}

// Of the eight words of a 64-byte aligned bucket: bit 2k set in `equal` when
// the bits `key_bits` of word k are `key`, in `empty` when the word is 0
// (the odd bits are clear). Two bits a word spare the squeeze to one.
inline void probe_bucket(const uint64_t* bucket, uint64_t key, uint64_t key_bits, unsigned& equal,
                         unsigned& empty) {
#if defined(DIV_HAVE_SSE2)
  // SSE2 compares 32-bit lanes: packed to a byte each, a word matches when
  // both of its bytes do.
  const __m128i wanted = _mm_set1_epi64x(static_cast<long long>(key));
  const __m128i kept = _mm_set1_epi64x(static_cast<long long>(key_bits));
  const __m128i zero = _mm_setzero_si128();
  const __m128i* lines = reinterpret_cast<const __m128i*>(bucket);
  const __m128i w0 = _mm_load_si128(lines);
  const __m128i w1 = _mm_load_si128(lines + 1);
  const __m128i w2 = _mm_load_si128(lines + 2);
  const __m128i w3 = _mm_load_si128(lines + 3);
  const __m128i e =
      _mm_packs_epi16(_mm_packs_epi32(_mm_cmpeq_epi32(_mm_and_si128(w0, kept), wanted),
                                      _mm_cmpeq_epi32(_mm_and_si128(w1, kept), wanted)),
                      _mm_packs_epi32(_mm_cmpeq_epi32(_mm_and_si128(w2, kept), wanted),
                                      _mm_cmpeq_epi32(_mm_and_si128(w3, kept), wanted)));
  const __m128i z =
      _mm_packs_epi16(_mm_packs_epi32(_mm_cmpeq_epi32(w0, zero), _mm_cmpeq_epi32(w1, zero)),
                      _mm_packs_epi32(_mm_cmpeq_epi32(w2, zero), _mm_cmpeq_epi32(w3, zero)));
  const auto eq = static_cast<unsigned>(_mm_movemask_epi8(e));
  const auto em = static_cast<unsigned>(_mm_movemask_epi8(z));
  equal = eq & (eq >> 1) & 0x5555u;
  empty = em & (em >> 1) & 0x5555u;
#else
  unsigned eq = 0, em = 0;
  for (unsigned k = 0; k < 8; ++k) {
    eq |= static_cast<unsigned>((bucket[k] & key_bits) == key) << (2 * k);
    em |= static_cast<unsigned>(bucket[k] == 0) << (2 * k);
  }
  equal = eq;
  empty = em;
#endif
}

// Index of the lowest set bit of a nonzero value.
inline int lowest_bit(uint64_t value) {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_ctzll(value);
#elif defined(_MSC_VER) && defined(_M_X64)
  unsigned long index = 0;
  _BitScanForward64(&index, value);
  return static_cast<int>(index);
#else
  return popcount64((value & (~value + 1)) - 1);
#endif
}

// A word shared by threads: a relaxed load, and a swap of an expected value
// for another that says whether it took place (`expected` then holds what
// was there).
inline uint64_t load_shared(const uint64_t* word) {
#if defined(__GNUC__) || defined(__clang__)
  return __atomic_load_n(word, __ATOMIC_RELAXED);
#else
  return *static_cast<const volatile uint64_t*>(word);
#endif
}

inline bool swap_shared(uint64_t* word, uint64_t& expected, uint64_t desired) {
#if defined(__GNUC__) || defined(__clang__)
  return __atomic_compare_exchange_n(word, &expected, desired, false, __ATOMIC_RELAXED,
                                     __ATOMIC_RELAXED);
#else
  const auto before = static_cast<uint64_t>(_InterlockedCompareExchange64(
      reinterpret_cast<volatile long long*>(word), static_cast<long long>(desired),
      static_cast<long long>(expected)));
  const bool swapped = before == expected;
  expected = before;
  return swapped;
#endif
}

// Blocks of at least this size come straight from the system as whole
// pages, given back the moment they are freed; smaller ones from the heap.
constexpr size_t page_block_threshold = size_t{1} << 20;
constexpr size_t page_size = 4096;

// Bytes a block of `bytes` takes: whole pages for a large one, whole cache
// lines for a small one.
inline size_t block_bytes(size_t bytes) {
  const size_t unit = bytes >= page_block_threshold ? page_size : 64;
  return (bytes + unit - 1) / unit * unit;
}

// Maps a fresh block's pages in before its first use, each written once. A
// page read first is mapped to the system's shared page of zeros, and the
// write that follows faults again and flushes that address on every
// processor the process runs on; faults of several threads at once queue
// on the system's locks.
inline void prefault_pages(unsigned char* block, size_t size) {
#if defined(__linux__)
  constexpr int populate_write = 23;  // MADV_POPULATE_WRITE, from Linux 5.14
  if (madvise(block, size, populate_write) == 0) return;
#endif
  volatile unsigned char* bytes = block;
  for (size_t at = 0; at < size; at += page_size) bytes[at] = 0;
}

inline void zero_bytes(unsigned char* block, size_t size) { std::memset(block, 0, size); }

// Who writes a large block through before its first use: the calling
// thread, unless a calculation running on it has set threads to share it
// (page_writers_scope).
class page_writers {
 public:
  // Calls write(part, bytes) over parts of [block, block + size) that
  // together cover it, on one thread or several.
  virtual void share(unsigned char* block, size_t size,
                     void (*write)(unsigned char* part, size_t bytes)) = 0;

 protected:
  ~page_writers() = default;
};

inline page_writers*& current_page_writers() {
  static thread_local page_writers* writers = nullptr;
  return writers;
}

// Sets the page writers of this thread for as long as it lives.
class page_writers_scope {
 public:
  explicit page_writers_scope(page_writers* writers) : before_(current_page_writers()) {
    current_page_writers() = writers;
  }
  ~page_writers_scope() { current_page_writers() = before_; }
  page_writers_scope(const page_writers_scope&) = delete;
  page_writers_scope& operator=(const page_writers_scope&) = delete;

 private:
  page_writers* before_;
};

inline void write_through(void* block, size_t size, void (*write)(unsigned char*, size_t)) {
  auto* bytes = static_cast<unsigned char*>(block);
  if (page_writers* writers = current_page_writers()) {
    writers->share(bytes, size, write);
  } else {
    write(bytes, size);
  }
}

// A block's pages mapped in, written once; and a block set to zeros.
inline void prefault_block(void* block, size_t size) { write_through(block, size, prefault_pages); }
inline void zero_block(void* block, size_t size) { write_through(block, size, zero_bytes); }

// A zeroed block of block_bytes(bytes), aligned to 64 bytes; nullptr when
// the system refuses. Large blocks read at random ask for huge pages where
// Linux offers them: a random read then misses the address cache far less
// often. A block read in order does not: there the system's work to gather
// a huge page (measured: three times a small page's) buys nothing. A large
// block's pages are mapped in at once unless `mapped_now` is false: then
// each as it is first written, for a table of which a short run writes
// little.
inline void* allocate_block(size_t bytes, bool read_at_random = true, bool mapped_now = true) {
  static_cast<void>(read_at_random);  // no huge pages asked elsewhere
  const size_t size = block_bytes(bytes);
  if (size >= page_block_threshold) {
#if defined(_WIN32)
    void* block = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block != nullptr && mapped_now) prefault_block(block, size);
    return block;
#elif defined(__unix__) || defined(__APPLE__)
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (read_at_random) madvise(block, size, MADV_HUGEPAGE);
#endif
    if (mapped_now) prefault_block(block, size);
    return block;
#endif
  }
  void* block = ::operator new (size, std::align_val_t{64}, std::nothrow);
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}

inline void free_block(void* block, size_t bytes) {
  if (block == nullptr) return;
  const size_t size = block_bytes(bytes);
  if (size >= page_block_threshold) {
#if defined(_WIN32)
    VirtualFree(block, 0, MEM_RELEASE);
    return;
#elif defined(__unix__) || defined(__APPLE__)
    munmap(block, size);
    return;
#endif
  }
  ::operator delete (block, std::align_val_t{64});
}

// Lets the compiler check a printf-like function's arguments against its
// format: `format_index` is the format's parameter, `first_argument` the
// first of the values (both counted from 1, `this` included).
#if defined(__GNUC__) || defined(__clang__)
#define DIV_PRINTF_FORMAT(format_index, first_argument) \
  __attribute__((format(printf, format_index, first_argument)))
#else
#define DIV_PRINTF_FORMAT(format_index, first_argument)
#endif
