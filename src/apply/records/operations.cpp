/*
 * Defines each kind of file operation once, as a row of functions in a table, and turns operations
 * into journal lines, words and forecasts of names by looking up their row. A running job goes
 * through run and undo; a repair goes through again, seen and back, which work from names because
 * the job's handle is gone. needs and leaves touch only a Names value, and CourseOf chains them to
 * tell what should lie in the folder after each operation. seen walks such a value backwards, so
 * it must be called for the newest operation first.
 */
#include "apply/records/operations.h"

#include "platform/os/on_failure.h"

namespace apply {
namespace {

using platform::HeldFolder;
using Kind = Operation::Kind;

// Windows refuses to delete a read-only file, so the attributes are reset before the deletion.
void Remove(const HeldFolder& folder, const std::wstring& name) {
    folder.ResetAttributes(name);
    folder.Delete(name);
}

// The undo of Copy, Check and Remove: a copy goes when the Make before it is undone, a check
// changed nothing, and a removed file cannot be brought back.
void Nothing(Running&, const Operation&) {}
// Names alone do not show whether a copy, a check or a removal took place, so a repair takes none
// of them back.
Seen NeverSeen(const Operation&, Names&) { return Seen::NotDone; }
void NoChange(const HeldFolder&, const Operation&) {}
// emplace leaves an entry that exists, so an earlier operation's need wins: after Make has put a
// name in as missing, a Check of it does not turn it into one that must be there beforehand.
void IsThere(const Operation& op, Names& names) { names.there.emplace(op.name, true); }
void LeavesAsIs(const Operation&, Names&) {}
std::wstring Stays(const Operation&, const std::wstring& name) { return name; }

// Where its name is there, it was done, and it goes.
Seen SeenWhereThere(const Operation& op, Names& names) {
    // A name not in the map is added as false, so an unknown name counts as not there.
    if (!names.there[op.name]) return Seen::NotDone;
    // Marked gone, as back will delete it, so that older operations are judged by the state before
    // this one.
    names.there[op.name] = false;
    return Seen::Done;
}

// The fields stand in the order of OperationKind's members. The functions capture nothing, as
// plain function pointers require, so whatever they need comes in through their arguments.
const OperationKind kDefinitions[] = {
    {Kind::Make, L"make", false, false,
     [](Running& job, const Operation& op) {
         // The handle and the name are kept together: Rename compares the name to know when to
         // move the file through the handle.
         job.made = job.folder.MakeHeld(op.name);
         job.madeName = op.name;
         return true;
     },
     [](Running& job, const Operation&) {
         // Deletes through the handle, so the name the file has by now does not matter; nothing is
         // held if making it failed.
         if (job.made) job.folder.DeleteHeld(job.made);
     },
     nullptr, SeenWhereThere, [](const HeldFolder& folder, const Operation& op) { Remove(folder, op.name); },
     [](const Operation& op, Names& names) { names.there.emplace(op.name, false); },
     [](const Operation& op, Names& names) { names.there[op.name] = true; },
     Stays, [](const Operation& op, const std::wstring&) { return L"make " + op.name; }},
    {Kind::Copy, L"copy", false, true,
     [](Running& job, const Operation&) {
         // Without a copy action the file stays empty and the operation still counts as done. This
         // row sets notes, so the size and hash the action puts in the record reach the journal
         // afterwards.
         if (job.actions.copy) job.actions.copy(job.made, job.record);
         return true;
     },
     Nothing, nullptr, NeverSeen, NoChange, IsThere, [](const Operation& op, Names& names) { names.copy = op.name; },
     Stays, [](const Operation& op, const std::wstring& source) { return L"copy " + source + L" to " + op.name; }},
    {Kind::Check, L"check", false, false,
     [](Running& job, const Operation& op) {
         job.folder.RequireAttributes(op.name);
         return true;
     },
     Nothing, nullptr, NeverSeen, NoChange, IsThere, LeavesAsIs, Stays,
     [](const Operation& op, const std::wstring&) { return L"check " + op.name; }},
    {Kind::Reset, L"reset", false, false,
     [](Running& job, const Operation& op) {
         // The old attributes are not saved here: undo and back put back op.attributes, which must
         // be filled in beforehand.
         job.folder.ResetAttributes(op.name);
         return true;
     },
     [](Running& job, const Operation& op) { job.folder.SetAttributes(op.name, op.attributes); },
     [](const HeldFolder& folder, const Operation& op) { folder.ResetAttributes(op.name); },
     // Later renames are taken back first: the file is under its name again, and gets its
     // attributes back, whether the reset had been done or not.
     [](const Operation& op, Names& names) { return names.there[op.name] ? Seen::Done : Seen::NotDone; },
     [](const HeldFolder& folder, const Operation& op) { folder.SetAttributes(op.name, op.attributes); }, IsThere,
     LeavesAsIs, Stays, [](const Operation& op, const std::wstring&) { return L"reset the attributes of " + op.name; }},
    {Kind::Rename, L"rename", true, false,
     [](Running& job, const Operation& op) {
         // The file the job made moves through its own handle: nobody can have put another there.
         if (job.made && op.name == job.madeName) {
             job.folder.RenameHeld(job.made, op.target);
             // Kept up to date so that a second rename of the same file goes through the handle
             // too.
             job.madeName = op.target;
         } else {
             job.folder.Rename(op.name, op.target);
         }
         return true;
     },
     [](Running& job, const Operation& op) { job.folder.Rename(op.target, op.name); },
     [](const HeldFolder& folder, const Operation& op) { folder.Rename(op.name, op.target); },
     [](const Operation& op, Names& names) {
         if (!names.there[op.target]) return Seen::NotDone;
         if (names.there[op.name]) return Seen::Unclear;  // both there: which is which is unknown
         // The map is turned back for the older operations. Take P renamed to B, then T to P, with
         // P and B found: the newer is done and leaves T and B, so the older finds B without P and
         // is done too. Unchanged, P and B would make it Unclear.
         names.there[op.target] = false;
         names.there[op.name] = true;
         return Seen::Done;
     },
     [](const HeldFolder& folder, const Operation& op) { folder.Rename(op.target, op.name); },
     [](const Operation& op, Names& names) {
         names.there.emplace(op.name, true);
         names.there.emplace(op.target, false);
     },
     [](const Operation& op, Names& names) {
         names.there[op.name] = false;
         names.there[op.target] = true;
         if (names.copy == op.name) names.copy = op.target;
     },
     [](const Operation& op, const std::wstring& name) { return name == op.name ? op.target : name; },
     [](const Operation& op, const std::wstring&) { return L"rename " + op.name + L" to " + op.target; }},
    {Kind::Remove, L"remove", false, false,
     // It fails quietly: what counts is whether the file went.
     [](Running& job, const Operation& op) {
         // Becomes true only when the last step ran and found the name missing; a file that could
         // not be looked at counts as staying.
         bool gone = false;
         platform::SkippingFailures([&] { job.folder.ResetAttributes(op.name); }, [&] { job.folder.Delete(op.name); },
                                    [&] { gone = !job.folder.Has(op.name); });
         return gone;
     },
     Nothing, [](const HeldFolder& folder, const Operation& op) { Remove(folder, op.name); }, NeverSeen, NoChange,
     IsThere,
     [](const Operation& op, Names& names) {
         // The forecast takes the removal as successful, though run may report that the file
         // stayed.
         names.there[op.name] = false;
         if (names.copy == op.name) names.copy.clear();
     },
     [](const Operation& op, const std::wstring& name) { return name == op.name ? std::wstring() : name; },
     [](const Operation& op, const std::wstring&) { return L"remove " + op.name; }},
};

}  // namespace

const OperationKind& DefinitionOf(Operation::Kind kind) {
    for (const OperationKind& definition : kDefinitions)
        if (definition.kind == kind) return definition;
    return kDefinitions[0];  // every kind is in the table
}

// A bar cannot stand in a Windows file name, so names need no escaping. The attributes are left
// out.
std::wstring EncodeOperation(const Operation& op) {
    const OperationKind& definition = DefinitionOf(op.kind);
    std::wstring text = std::wstring(definition.word) + L"|" + std::to_wstring(static_cast<int>(op.step)) + L"|" + op.name;
    return definition.hasTarget ? text + L"|" + op.target : text;
}

std::optional<Operation> DecodeOperation(const std::wstring& line) {
    std::vector<std::wstring> parts;
    for (size_t at = 0;;) {
        const size_t bar = line.find(L'|', at);
        // For the last field bar is npos, and substr cuts the huge count to the end of the line.
        // An empty line still gives one empty part, so parts[0] exists.
        parts.push_back(line.substr(at, bar - at));
        if (bar == std::wstring::npos) break;
        at = bar + 1;
    }
    for (const OperationKind& definition : kDefinitions) {
        // The number of fields must fit the word: "rename|2|A" has three instead of four, matches
        // no row and gives nothing.
        if (parts[0] != definition.word || parts.size() != (definition.hasTarget ? 4u : 3u)) continue;
        // One digit from 0 to 3 keeps the cast within the steps accepted here; "10" or an empty
        // field is refused.
        if (parts[1].size() != 1 || parts[1][0] < L'0' || parts[1][0] > L'3') return std::nullopt;
        return Operation{definition.kind, static_cast<Step>(parts[1][0] - L'0'), parts[2],
                         definition.hasTarget ? parts[3] : std::wstring()};
    }
    return std::nullopt;
}

// A plan of n operations gives n + 1 entries, entry k being the state after k of them. All needs
// are gathered first, so every entry holds the same names and entries can be compared whole.
std::vector<Names> CourseOf(const Plan& plan) {
    Names before;
    for (const Operation& op : plan.operations) DefinitionOf(op.kind).needs(op, before);
    std::vector<Names> course{before};
    for (const Operation& op : plan.operations) {
        Names names = course.back();
        DefinitionOf(op.kind).leaves(op, names);
        course.push_back(names);
    }
    return course;
}

std::vector<std::wstring> PlanInWords(const Plan& plan, const std::wstring& source) {
    std::vector<std::wstring> words;
    for (const Operation& op : plan.operations) words.push_back(DefinitionOf(op.kind).words(op, source));
    return words;
}

}  // namespace apply
