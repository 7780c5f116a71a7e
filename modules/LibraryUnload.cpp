#include "LibraryUnload.h"

#include <dlfcn.h>

#if TRADESHELL_LEAK_CHECK
#include <link.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#endif

namespace tradeshell {

#if TRADESHELL_LEAK_CHECK
namespace {

struct TDataCopy {
    uintptr_t base = 0; // the library's load address and name tell whether it is still loaded
    std::string name;
    std::vector<uintptr_t> words;
};

// The segments hold the instrumented globals' red zones, which a checked copy would report.
__attribute__((no_sanitize("address"))) void CopyWords(const uintptr_t* from, uintptr_t* to, size_t count)
{
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
}

// Copies of the writable segments of every loaded library, word-aligned, so that the leak check
// scans the pointers they hold.
std::vector<TDataCopy> CopyWritableData()
{
    std::vector<TDataCopy> copies;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            auto& all = *static_cast<std::vector<TDataCopy>*>(out);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W)) continue;
                const uintptr_t begin = (info->dlpi_addr + segment.p_vaddr) & ~uintptr_t(sizeof(uintptr_t) - 1);
                const uintptr_t end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
                TDataCopy copy{info->dlpi_addr, info->dlpi_name ? info->dlpi_name : "", {}};
                copy.words.resize((end - begin) / sizeof(uintptr_t));
                CopyWords(reinterpret_cast<const uintptr_t*>(begin), copy.words.data(), copy.words.size());
                all.push_back(std::move(copy));
            }
            return 0;
        },
        &copies);
    return copies;
}

bool StillLoaded(const TDataCopy& copy, const std::vector<TDataCopy>& loaded)
{
    for (const TDataCopy& other : loaded)
        if (other.base == copy.base && other.name == copy.name) return true;
    return false;
}

} // namespace
#endif

int UnloadLibrary(void* library)
{
#if TRADESHELL_LEAK_CHECK
    static std::mutex mutex;
    // Never destroyed: the leak check runs after the static destructors.
    static auto* kept = new std::vector<TDataCopy>;
    const std::lock_guard<std::mutex> lock(mutex);
    std::vector<TDataCopy> before = CopyWritableData();
    const int result = dlclose(library);
    const std::vector<TDataCopy> after = CopyWritableData();
    for (TDataCopy& copy : before)
        if (!StillLoaded(copy, after)) kept->push_back(std::move(copy));
    return result;
#else
    return dlclose(library);
#endif
}

} // namespace tradeshell
