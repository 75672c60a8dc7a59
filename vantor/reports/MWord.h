#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace wordproc {
class Application;
}

// The export of CurrentReport into a word-processor document made from the
// program's template.

// The word processor's application object; kept after each export.
extern std::shared_ptr<wordproc::Application> WordApplication;

void CreateWordReport();
// Kind 1: the word processor cannot be reached; 2: the template cannot be
// opened. Other kinds show nothing.
void ShowWordReportError(int kind);
// The position after the last table of the active document plus 1; raises
// an error when the document holds no table.
qint32 NextWordInsertPosition();
void WriteWordTestTable(int index);
void WriteWordResultsLogged();

// Told of every caption line of the progress window and the bar's value
// (-1: unchanged) while an export runs; for tests.
extern std::function<void(const QString& caption, int bar)> WordReportProgressObserver;
