// Runs a fuzz target, without the fuzzer, on every file of the directories
// given: the seed corpus and the inputs of faults found and fixed.
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  size_t replayed = 0;
  for (int a = 1; a < argc; ++a) {
    DIR* dir = opendir(argv[a]);
    if (dir == nullptr) {
      std::perror(argv[a]);
      return 1;
    }
    std::vector<std::string> files;
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') files.push_back(std::string(argv[a]) + "/" + entry->d_name);
    }
    closedir(dir);
    for (const std::string& file : files) {
      std::ifstream in(file, std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      const std::string bytes = content.str();
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  std::fprintf(stderr, "%zu inputs replayed\n", replayed);
  return replayed > 0 ? 0 : 1;
}
