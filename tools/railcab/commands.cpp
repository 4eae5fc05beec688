// The `railcab beacon` and `railcab reference` subcommands.
#include "railcab/commands.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "beacons/describe.h"
#include "beacons/encode.h"
#include "beacons/kinds.h"
#include "hostcall/utf8_path.h"
#include "output/files.h"
#include "output/output_set.h"
#include "railcab/reference.h"
#include "railcab/scenario_reference.h"

namespace railcab::commands {

namespace {

using beacons::BeaconFieldInfo;
using beacons::BeaconKind;
using beacons::beaconKinds;
using beacons::BeaconWord;
using beacons::describeBeacon;
using beacons::encodeBeacon;
using beacons::EncodeResult;
using beacons::encodeSingleValue;
using beacons::FieldValue;
using beacons::parseInt32;
using beacons::Spelling;

/// A command given what it cannot work with: the message, with whatever the user typed in it shown
/// printable, and exit status 2.
[[noreturn]] void fail(std::ostream& err, const std::string& context, const std::string& message) {
    // Only the message is escaped, so a line break typed in an argument comes out as \x0a and the
    // error stays on one line. The context is written as it is, so pass only the command's own
    // words in it.
    err << context << ": error: " << output::printable(message) << '\n';
    // The throw leaves the CLI11 callback at once. Callers rely on this: they use the checked
    // value right after a call to fail, with no else branch.
    throw CLI::RuntimeError(2);
}

// Both kinds of encode command end here. Errors and notes go to `err`, so `out` carries nothing
// but the result and can be piped or redirected.
void printEncoded(std::ostream& out, std::ostream& err, const std::string& context, const EncodeResult& r) {
    if (!r.beacon) fail(err, context, r.error);
    for (const std::string& note : r.notes)
        err << context << ": note: " << output::printable(note) << '\n';
    // The description is worked out from the encoded numbers by the function `decode` also uses,
    // so the user sees what the beacon says and not an echo of the options.
    out << "type " << r.beacon->type << " data " << r.beacon->data << "\n\n";
    out << describeBeacon(r.beacon->type, r.beacon->data);
}

/// The typed values of one multi-field encode command, kept alive by its callback.
struct FieldOptions {
    // Entry i here and in `options` belongs to field i of the kind. CLI11 writes into these
    // strings through references, so the vector must not change size once the options are added.
    std::vector<std::string> text;
    std::vector<CLI::Option*> options;
};

// Registers one subcommand with a named option for each field. Parsing only fills in strings; the
// callback then gathers them and encodes. It holds `out`, `err` and `kind` by reference, so all
// three must outlive the parse.
void addFieldCommand(CLI::App& encode, std::ostream& out, std::ostream& err, const BeaconKind& kind) {
    CLI::App* cmd = encode.add_subcommand(
        std::string(kind.name), "type " + std::to_string(kind.type) + ": " + std::string(kind.meaning));
    auto values = std::make_shared<FieldOptions>();
    // Sized before the loop because growing it inside would move the strings that earlier options
    // are already bound to.
    values->text.resize(kind.fields.size());
    for (size_t i = 0; i < kind.fields.size(); ++i) {
        const BeaconFieldInfo& f = kind.fields[i];
        std::string description(f.label);
        if (!f.unit.empty()) description += ", " + std::string(f.unit);
        std::string words;
        for (const BeaconWord& w : f.words)
            words += (words.empty() ? "" : ", ") + std::string(w.name);
        // A field with words lists them and any other shows its range: label "gap", unit "m" and
        // maximum 500 would give "gap, m, 0 to 500", while words a and b would end the text with
        // ": a, b".
        description += words.empty() ? ", 0 to " + std::to_string(f.maximum) : ": " + words;
        CLI::Option* opt = cmd->add_option("--" + std::string(f.name), values->text[i], description);
        opt->type_name(words.empty() ? "N" : "NAME");
        if (f.required) opt->required();
        values->options.push_back(opt);
    }
    const std::string context = "railcab beacon encode " + std::string(kind.name);
    cmd->callback([&out, &err, &kind, values, context] {
        std::vector<FieldValue> given;
        for (size_t i = 0; i < kind.fields.size(); ++i) {
            // The option's count decides, not its text, so a field left out is absent from `given`
            // and does not reach the encoder as an empty value.
            if (values->options[i]->count() > 0)
                given.push_back({std::string(kind.fields[i].name), values->text[i]});
        }
        printEncoded(out, err, context, encodeBeacon(kind, given, Spelling::CommandLine));
    });
}

// For kinds that take one bare word or nothing. The option name has no dashes, which makes it
// positional in CLI11. A kind without fields gets no option, and its value reaches the encoder
// empty.
void addSingleValueCommand(CLI::App& encode, std::ostream& out, std::ostream& err, const BeaconKind& kind) {
    const std::string help = "type " + std::to_string(kind.type) + ": " + std::string(kind.meaning);
    CLI::App* cmd = encode.add_subcommand(std::string(kind.name), help);
    auto value = std::make_shared<std::string>();
    if (!kind.fields.empty()) {
        const BeaconFieldInfo& f = kind.fields[0];
        std::string names;
        for (const BeaconWord& w : f.words)
            names += (names.empty() ? "" : "|") + std::string(w.name);
        cmd->add_option(std::string(f.name), *value, "the " + std::string(f.label))
            ->required()
            ->type_name(names);
    }
    const std::string context = "railcab beacon encode " + std::string(kind.name);
    cmd->callback([&out, &err, &kind, value, context] {
        printEncoded(out, err, context, encodeSingleValue(kind, *value));
    });
}

}  // namespace

// This takes the app's callback, so setting another on the same app would replace the check. The
// app is held by reference and must outlive the parse.
void requireSubcommand(CLI::App& app, const std::string& context, const std::string& what,
                       std::ostream& err) {
    // Every word that is not a subcommand, so that the first is named even when more follow it.
    auto words = std::make_shared<std::vector<std::string>>();
    // The empty group keeps this catch-all out of the help text.
    app.add_option("word", *words)->group("");
    app.callback([&app, &err, words, context, what] {
        if (!app.get_subcommands().empty()) return;
        std::string names;
        // With an empty filter CLI11 returns every registered subcommand, not just those parsed as
        // above. The list is built at parse time, so subcommands added after requireSubcommand was
        // called are named too.
        for (const CLI::App* sub : app.get_subcommands({}))
            names += (names.empty() ? "" : ", ") + sub->get_name();
        if (!words->empty()) {
            fail(err, context, "no " + what + " \"" + words->front() + "\"; the " + what + "s are " + names);
        }
        // An option where a subcommand belongs (allowed as an extra only so that it is named here).
        const std::vector<std::string> extras = app.remaining();
        if (!extras.empty()) {
            fail(err, context,
                 "no " + what + " takes \"" + extras.front() + "\" before it; name a " + what + ": " + names);
        }
        fail(err, context, "name a " + what + ": " + names);
    });
}

void addBeaconCommands(CLI::App& app, std::ostream& out, std::ostream& err) {
    CLI::App* beacon = app.add_subcommand("beacon", "Write and read the data of trackside beacons");
    CLI::App* encode =
        beacon->add_subcommand("encode", "Print the type and data of a beacon from its fields");
    requireSubcommand(*beacon, "railcab beacon", "command", err);
    requireSubcommand(*encode, "railcab beacon encode", "beacon kind", err);
    // The callbacks keep a reference to `kind` after the loop ends, so the kinds must live as long
    // as the app.
    for (const BeaconKind& kind : beaconKinds()) {
        if (kind.fields.empty() || kind.singleValue()) {
            addSingleValueCommand(*encode, out, err, kind);
        } else {
            addFieldCommand(*encode, out, err, kind);
        }
    }

    CLI::App* decode =
        beacon->add_subcommand("decode", "Show what the train makes of a beacon's type and data");
    struct DecodeArgs {
        std::string type, data, cars;
    };
    // Kept as text so that a bad number is reported by the callback below, in this command's own
    // words and with exit status 2.
    auto args = std::make_shared<DecodeArgs>();
    decode->add_option("TYPE", args->type, "beacon type")->required();
    decode->add_option("DATA", args->data, "beacon data")->required();
    CLI::Option* carsOpt = decode->add_option("--cars", args->cars,
                                              "say whether a stopping point "
                                              "applies to a train of this many cars");
    decode->callback([&out, &err, args, carsOpt] {
        const std::string context = "railcab beacon decode";
        const auto whole = [&](const char* what, const std::string& text) {
            const std::optional<int32_t> v = parseInt32(text);
            if (!v) {
                fail(err, context,
                     std::string(what) + " must be a whole number from -2147483648 to 2147483647; got \"" +
                         text + '"');
            }
            return *v;
        };
        const int32_t type = whole("TYPE", args->type);
        const int32_t data = whole("DATA", args->data);
        // Stays unset without --cars, so describeBeacon can tell "not asked" from a count of 0.
        std::optional<int32_t> cars;
        if (carsOpt->count() > 0) cars = whole("--cars", args->cars);
        out << describeBeacon(type, data, cars);
    });
}

void addReferenceCommand(CLI::App& app, std::ostream& out, std::ostream& err) {
    CLI::App* cmd =
        app.add_subcommand("reference", "Write the authors' reference (Markdown) from the plug-in's tables");
    auto path = std::make_shared<std::string>();
    cmd->add_option("--out", *path, "file to write (default: print it)");
    CLI::App* scenario = cmd->add_subcommand(
        "scenario", "Write the scenario file reference (Markdown) from the scenario reader's own key tables");
    auto scenarioPath = std::make_shared<std::string>();
    scenario->add_option("--out", *scenarioPath, "file to write (default: print it)");
    // The text is rendered before any file is touched, and writeWhole renames a finished temporary
    // into place, so a failed write leaves an earlier reference as it was.
    scenario->callback([&out, &err, scenarioPath] {
        const std::string text = renderScenarioReference();
        if (scenarioPath->empty()) {
            out << text;
            return;
        }
        std::string error;
        if (!output::writeWhole(hostcall::pathFromUtf8(*scenarioPath), text, error))
            fail(err, "railcab reference scenario", error);
    });
    // CLI11 runs this parent callback even when `scenario` was given, hence the check; without it
    // both references would be written.
    cmd->callback([&out, &err, cmd, path] {
        if (!cmd->get_subcommands().empty()) return;  // `reference scenario` wrote its own
        const std::string text = renderReference();
        if (path->empty()) {
            out << text;
            return;
        }
        std::string error;
        if (!output::writeWhole(hostcall::pathFromUtf8(*path), text, error))
            fail(err, "railcab reference", error);
    });
}

// The standard streams last as long as the program, which satisfies the references the callbacks
// keep.
void addBeaconCommands(CLI::App& app) { addBeaconCommands(app, std::cout, std::cerr); }

void addReferenceCommand(CLI::App& app) { addReferenceCommand(app, std::cout, std::cerr); }

}  // namespace railcab::commands
