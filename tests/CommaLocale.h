#pragma once
// Puts a test process under a locale with a decimal comma, as a Russian desktop has: the C
// library's (printf, strtod) and the C++ global one (new streams). Where the system has no such
// locale, ru_RU.UTF-8 is compiled with localedef into a folder of our own and found via LOCPATH,
// which child processes need too (Environment()).
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <locale>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KESTA_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTA_LEAK_CHECKS 1
#endif
#endif
#ifdef KESTA_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

// glibc's newlocale keeps the search list it builds from LOCPATH; the leak checker is told to
// look away while a named C++ locale is made.
struct TKeptByTheCLibrary {
#ifdef KESTA_LEAK_CHECKS
    TKeptByTheCLibrary() {
        __lsan_disable();
    }
    ~TKeptByTheCLibrary() {
        __lsan_enable();
    }
#endif
};

class TCommaLocale {
public:
    static constexpr const char* Name = "ru_RU.UTF-8";

    // False when no comma locale can be had here; the caller skips.
    bool Enter() {
        if (!Prepare())
            return false;
        if (!std::setlocale(LC_ALL, Name))
            return false;
        try {
            [[maybe_unused]] TKeptByTheCLibrary kept;
            std::locale::global(std::locale(Name));
        } catch (const std::exception&) {
            Leave();
            return false;
        }
        return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    }

    void Leave() {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }

    // "LOCPATH=... LC_ALL=ru_RU.UTF-8 " for a shell command line; valid after Enter().
    std::string Environment() const {
        std::string env = LocPath.empty() ? "" : "LOCPATH=" + LocPath + " ";
        return env + "LC_ALL=" + Name + " ";
    }

private:
    bool Prepare() {
        if (Usable())
            return true;
        namespace fs = std::filesystem;
        fs::path dir = fs::temp_directory_path() / "kesta-test-locales";
        fs::path target = dir / Name;
        std::error_code ec;
        fs::create_directories(dir, ec);
        // One test process compiles it while the others running beside it wait for the result.
        int lock = ::open((dir / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock >= 0)
            ::flock(lock, LOCK_EX);
        if (!fs::exists(target / "LC_NUMERIC", ec)) {
            // Built aside and renamed, so no process ever finds half a locale.
            fs::path scratch = dir / (std::string(Name) + ".part" + std::to_string(getpid()));
            std::string command = "localedef -i ru_RU -f UTF-8 '" + scratch.string() + "' >/dev/null 2>&1";
            int status = std::system(command.c_str());
            (void)status; // localedef warns with a non-zero code yet writes the locale; its files tell
            if (fs::exists(scratch / "LC_NUMERIC", ec))
                fs::rename(scratch, target, ec);
            fs::remove_all(scratch, ec);
        }
        if (lock >= 0)
            ::close(lock);
        if (!fs::exists(target / "LC_NUMERIC", ec))
            return false;
        LocPath = dir.string();
        setenv("LOCPATH", LocPath.c_str(), 1);
        return Usable();
    }

    static bool Usable() {
        bool ok = std::setlocale(LC_ALL, Name) != nullptr;
        std::setlocale(LC_ALL, "C");
        return ok;
    }

    std::string LocPath;
};
