#include "language/language.h"

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>
#include <system_error>
#include <unordered_map>

#include "platform/port/code_page.h"
#include "platform/port/port_texts.h"

// gettext's count of catalogue changes: raised, it forgets the translations
// it looked up under the language before.
extern "C" int _nl_msg_cat_cntr;

namespace {

constexpr const char* kDomain = "tarvik3d";

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

struct State {
    std::mutex lock;
    std::string language = kGerman;
    std::string folder;
    // LANGUAGE as the desktop set it, read before the game sets it to the
    // language it chose: "automatic", asked again later, is the desktop's.
    const std::optional<std::string> desktopLanguageList = Environment("LANGUAGE");
    // Made texts, kept for the program's life: what Tr handed out stays valid
    // after a change of language. Keyed by language, code page and text.
    std::unordered_map<std::string, std::string> made;
    // What UseLanguage was last asked (setting, folder): asked again, it
    // has nothing to do.
    std::optional<std::pair<std::string, std::string>> asked;
};

State& Shared() {
    static State* state = new State;  // never destroyed: texts outlive the statics
    return *state;
}

// Under the lock.
const char* Translated(const State& s, const char* german) {
    return s.language == kGerman ? german : dgettext(kDomain, german);
}

const char* Made(const char* german, bool forWindows) {
    if (!*german) return german;  // gettext's "" is the catalogue's header
    State& s = Shared();
    std::lock_guard<std::mutex> hold(s.lock);
    std::string key = s.language;
    key += forWindows ? '\1' : '\2';
    key += german;
    auto found = s.made.find(key);
    if (found == s.made.end()) {
        const char* text = Translated(s, german);
        found = s.made.emplace(std::move(key), forWindows ? AnsiFromUtf8(text) : std::string(text)).first;
    }
    return found->second.c_str();
}

// "pt_BR.UTF-8@euro" gives "pt_BR", then "pt".
std::vector<std::string> Candidates(std::string entry) {
    entry = entry.substr(0, entry.find_first_of(".@"));
    std::vector<std::string> out;
    if (entry.empty() || entry == "C" || entry == "POSIX") return out;
    out.push_back(entry);
    const auto territory = entry.find('_');
    if (territory != std::string::npos) out.push_back(entry.substr(0, territory));
    return out;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

const char* Tr(const char* german) { return Made(german, true); }

const char* TrUtf8(const char* german) { return Made(german, false); }

std::string TrAnsi(const std::string& germanInCodePage) {
    if (GermanInUse() || germanInCodePage.empty()) return germanInCodePage;
    return AnsiFromUtf8(dgettext(kDomain, germanInCodePage.c_str()));
}

const std::string& LanguageInUse() { return Shared().language; }

std::string LanguageName(const std::string& code) {
    // The languages a translation is likely to come in first; a language's
    // name stands in its own language, as every language choice shows it.
    static const std::pair<const char*, const char*> kNames[] = {
        {"de", "Deutsch"},
        {"en", "English"},
        {"cs", "\u010ce\u0161tina"},
        {"da", "Dansk"},
        {"el", "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"},
        {"es", "Espa\u00f1ol"},
        {"fi", "Suomi"},
        {"fr", "Fran\u00e7ais"},
        {"hu", "Magyar"},
        {"it", "Italiano"},
        {"ja", "\u65e5\u672c\u8a9e"},
        {"nb", "Norsk bokm\u00e5l"},
        {"nl", "Nederlands"},
        {"pl", "Polski"},
        {"pt", "Portugu\u00eas"},
        {"pt_BR", "Portugu\u00eas (Brasil)"},
        {"ru", "\u0420\u0443\u0441\u0441\u043a\u0438\u0439"},
        {"sv", "Svenska"},
        {"tr", "T\u00fcrk\u00e7e"},
        {"uk", "\u0423\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430"},
        {"zh_CN", "\u7b80\u4f53\u4e2d\u6587"},
    };
    for (const auto& [known, name] : kNames)
        if (code == known) return name;
    return code;
}

bool GermanInUse() { return Shared().language == kGerman; }

const std::string& LanguageFolder() { return Shared().folder; }

std::vector<std::string> LanguagesIn(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> others;
    std::error_code error;
    if (!folder.empty()) {
        for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
            const std::string code = at->path().filename().string();
            std::error_code missing;
            if (code != kGerman && fs::is_regular_file(at->path() / "LC_MESSAGES" / "tarvik3d.mo", missing))
                others.push_back(code);
        }
    }
    std::sort(others.begin(), others.end(), [](const std::string& a, const std::string& b) {
        return (a == kEnglish) != (b == kEnglish) ? a == kEnglish : a < b;
    });
    others.insert(others.begin(), kGerman);
    return others;
}

std::string DesktopLanguage(const std::function<const char*(const char*)>& environment,
                            const std::vector<std::string>& available) {
    auto set = [&](const char* name) {
        const char* value = environment(name);
        return std::string(value ? value : "");
    };
    std::vector<std::string> entries;
    for (std::string list = set("LANGUAGE"); !list.empty();) {
        const auto colon = list.find(':');
        entries.push_back(list.substr(0, colon));
        list = colon == std::string::npos ? "" : list.substr(colon + 1);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!set(name).empty()) {
            entries.push_back(set(name));
            break;
        }
    }
    for (const std::string& entry : entries)
        for (const std::string& code : Candidates(entry))
            if (Has(available, code)) return code;
    // Without English's catalogue only the German keys are there.
    return Has(available, kEnglish) ? kEnglish : kGerman;
}

std::string UseLanguage(const std::string& language, const std::string& folder) {
    {
        State& s = Shared();
        std::lock_guard<std::mutex> hold(s.lock);
        if (s.asked == std::make_pair(language, folder)) return s.language;
    }
    const std::vector<std::string> available = LanguagesIn(folder);
    const auto desktop = [](const char* name) -> const char* {
        if (std::strcmp(name, "LANGUAGE") != 0) return std::getenv(name);
        const State& s = Shared();
        return s.desktopLanguageList ? s.desktopLanguageList->c_str() : nullptr;
    };
    std::string chosen = language;
    if (chosen.empty() || !Has(available, chosen)) chosen = DesktopLanguage(desktop, available);
    {
        State& s = Shared();
        std::lock_guard<std::mutex> hold(s.lock);
        if (chosen != kGerman) {
            bindtextdomain(kDomain, folder.c_str());
            bind_textdomain_codeset(kDomain, "UTF-8");
            // gettext takes the language from LANGUAGE, but not in the C
            // locale; the messages' category alone leaves it, which keeps
            // numbers and letters as they are.
            const char* messages = std::setlocale(LC_MESSAGES, "");
            if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
                std::setlocale(LC_MESSAGES, "C.UTF-8");
            setenv("LANGUAGE", chosen.c_str(), 1);
            ++_nl_msg_cat_cntr;
        }
        SetActiveCodePage(chosen == kGerman ? 1252 : CP_UTF8);
        SetPortTranslators(Tr, TrUtf8);
        s.language = chosen;
        s.folder = folder;
        s.asked = std::make_pair(language, folder);
    }
    return chosen;
}

std::string Fill(const char* pattern, const std::vector<std::string>& values) {
    std::string out;
    std::size_t next = 0;
    for (const char* at = pattern; *at; ++at) {
        if (at[0] == '%' && at[1] == '%') {
            out += '%';
            ++at;
        } else if (at[0] == '%' && at[1] == 's') {
            // A translation asking for more than there is gets nothing there.
            if (next < values.size()) out += values[next++];
            ++at;
        } else {
            out += *at;
        }
    }
    return out;
}
