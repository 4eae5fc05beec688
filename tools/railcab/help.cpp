// The help texts of `railcab`, and `railcab help`.
#include "railcab/help.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <sstream>

namespace railcab::commands {

namespace {

// Shapes the help that CLI11 prints and turns a request starting with `help` into an ordinary
// `--help` request. For a help page CLI11 calls the formatter's make_help, which joins the
// sections; the base class then calls back into the overridden name and option methods for the
// rows. The `help` subcommand is registered just to be listed, because helpArguments rewrites its
// words before parsing. That function walks the command tree, so the subcommands must be added
// before it runs.
std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

/// CLI11's layout with cleaner words: positionals in capitals, a hidden positional (one that only
/// catches a wrong word to answer it) left out of the usage, and "INT (1 to 1000, default 20)" for
/// CLI11's "INT:INT in [1 - 1000]=20".
class RailcabFormatter : public CLI::Formatter {
public:
    // For compare this gives "Usage: railcab compare [OPTIONS] A B"; make_option_usage gets its
    // capitals from make_option_name below.
    std::string make_usage(const CLI::App* app, std::string name) const override {
        std::ostringstream out;
        out << get_label("Usage") << ":" << (name.empty() ? "" : " ") << name;
        if (!app->get_options([](const CLI::Option* o) { return o->nonpositional(); }).empty())
            out << " [" << get_label("OPTIONS") << "]";
        for (const CLI::Option* o : app->get_options(
                 [](const CLI::Option* opt) { return opt->get_positional() && !opt->get_group().empty(); })) {
            out << " " << make_option_usage(o);
        }
        // CLI11 keeps option groups as nameless subcommands, so without the name test a group
        // alone would add SUBCOMMAND to the usage.
        const auto named = app->get_subcommands(
            [](const CLI::App* sub) { return !sub->get_disabled() && !sub->get_name().empty(); });
        if (!named.empty()) {
            const bool required = app->get_require_subcommand_min() > 0;
            out << " " << (required ? "" : "[") << get_label("SUBCOMMAND") << (required ? "" : "]");
        }
        out << '\n';
        return out.str();
    }

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
        return make_description(app) + make_usage(app, name) + make_positionals(app) +
               optionGroups(app, mode) + make_subcommands(app, mode) + '\n' + make_footer(app);
    }

    /// The option groups one blank line apart; the hidden group of a catch-all word adds none.
    std::string optionGroups(const CLI::App* app, CLI::AppFormatMode mode) const {
        std::string out;
        for (const std::string& group : app->get_groups()) {
            // An empty group name is how CLI11 marks an option as hidden.
            if (group.empty()) continue;
            const auto opts = app->get_options([app, mode, &group](const CLI::Option* opt) {
                return opt->get_group() == group && opt->nonpositional() &&
                       (mode != CLI::AppFormatMode::Sub ||
                        (app->get_help_ptr() != opt && app->get_help_all_ptr() != opt));
            });
            // A group may hold nothing but positionals, which make_positionals prints; skipping it
            // before the separator avoids a bare heading and a doubled gap.
            if (opts.empty()) continue;
            if (!out.empty()) out += '\n';
            out += make_group(group, false, opts);
        }
        return out;
    }

    // The flags of get_name select the positional name or all the option names: "scenario" becomes
    // "SCENARIO", while "-j,--jobs" keeps its case because option names are case-sensitive.
    std::string make_option_name(const CLI::Option* opt, bool positional) const override {
        return positional ? upper(opt->get_name(true, false)) : opt->get_name(false, true);
    }

    std::string make_option_opts(const CLI::Option* opt) const override {
        // A positional is named in capitals already, and the usage line says whether it is needed.
        if (opt->get_positional() || opt->get_type_size() == 0) return "";
        std::string type = opt->get_type_name();
        std::vector<std::string> notes;
        // CLI11 appends each check's description to the type: "INT:INT in [1 - 1000]".
        if (const size_t colon = type.find(':'); colon != std::string::npos) {
            std::string check = type.substr(colon + 1);
            // Cut the type only after the check has been copied out, since resizing drops
            // everything from the colon on.
            type.resize(colon);
            if (const size_t in = check.find(" in ["); in != std::string::npos && check.back() == ']') {
                // The 5 is the length of " in [" and the 6 adds the closing bracket: "INT in [1 -
                // 1024]" has 17 characters and " in [" at 3, so 8 characters from position 8 give
                // "1 - 1024".
                check = check.substr(in + 5, check.size() - in - 6);
                if (const size_t dash = check.find(" - "); dash != std::string::npos)
                    check.replace(dash, 3, " to ");
            }
            notes.push_back(check);
        }
        if (!opt->get_default_str().empty()) notes.push_back("default " + opt->get_default_str());
        std::string out = type.empty() ? "" : " " + get_label(type);
        // This maximum is CLI11's mark for an option that takes an unlimited number of values.
        if (opt->get_expected_max() == CLI::detail::expected_max_vector_size) out += " ...";
        if (!notes.empty()) {
            out += " (";
            for (size_t i = 0; i < notes.size(); ++i)
                out += (i == 0 ? "" : ", ") + notes[i];
            out += ")";
        }
        if (opt->get_required()) out += " " + get_label("REQUIRED");
        return out;
    }
};

// The filter matters even for a plain search: without one, get_subcommands returns the subcommands
// already parsed, and none are at this point.
const CLI::App* findSubcommand(const CLI::App& app, const std::string& name) {
    const auto found = app.get_subcommands([&name](const CLI::App* sub) { return sub->get_name() == name; });
    return found.empty() ? nullptr : found.front();
}

std::string subcommandNames(const CLI::App& app) {
    std::string names;
    for (const CLI::App* sub : app.get_subcommands(
             [](const CLI::App* s) { return !s->get_name().empty() && s->get_name() != "help"; }))
        names += (names.empty() ? "" : ", ") + sub->get_name();
    return names;
}

}  // namespace

std::shared_ptr<CLI::Formatter> helpFormatter() { return std::make_shared<RailcabFormatter>(); }

void addHelpCommand(CLI::App& app) {
    CLI::App* help =
        app.add_subcommand("help", "Print the help of " + app.get_name() + ", or of a subcommand (" +
                                       app.get_name() + " help sim): the same as --help");
    // The words are taken apart before parsing (helpArguments); this only lists them.
    auto words = std::make_shared<std::vector<std::string>>();
    // The option writes into the vector by reference, so the vector must outlive this function;
    // the empty callback's captured pointer keeps it alive.
    help->add_option("subcommand", *words, "the subcommand, and the subcommand of it, to show the help of");
    help->callback([words] {});
}

// "help sim --strict" becomes "sim --help", and "help" alone becomes "--help". The result is in
// normal order; the caller reverses it for CLI11.
std::optional<std::vector<std::string>> helpArguments(const CLI::App& app,
                                                      const std::vector<std::string>& args,
                                                      std::string& error) {
    if (args.empty() || args.front() != "help") return args;
    std::vector<std::string> rewritten;
    const CLI::App* current = &app;
    std::string path = app.get_name();
    for (size_t i = 1; i < args.size(); ++i) {
        if (!args[i].empty() && args[i][0] == '-') continue;
        const CLI::App* sub = findSubcommand(*current, args[i]);
        // `help` is refused as a word as well, which is why subcommandNames leaves it out of the
        // suggestions.
        if (sub == nullptr || sub->get_name() == "help") {
            const std::string names = subcommandNames(*current);
            error = app.get_name() + " help: " + path + " has no subcommand \"" + args[i] + "\"" +
                    (names.empty() ? "" : "; its subcommands are " + names);
            return std::nullopt;
        }
        rewritten.push_back(args[i]);
        // The path grows with the words accepted so far, so "help sim x" reports that "railcab
        // sim" has no subcommand "x".
        path += " " + args[i];
        current = sub;
    }
    rewritten.emplace_back("--help");
    return rewritten;
}

}  // namespace railcab::commands
