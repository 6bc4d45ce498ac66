/*
 * A report_stop hook that throws Report is put in through ScopedSkinHooks, so a report raised in a
 * test becomes a catchable exception.
 */
#include "tests/skin/caught_reports.h"

namespace skin_test {
namespace {

void throw_report(const std::u16string& id, const std::u16string& message) {
    throw Report{id, message};
}

}  // namespace

CaughtReports::CaughtReports() : hooks_([](skinner::SkinHooks& hooks) { hooks.report_stop = throw_report; }) {}

}  // namespace skin_test
