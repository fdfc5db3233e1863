#pragma once
// Every editable grid of the programs in its window over a project of its own, for the tests of the
// grids' keys: shown and active, its rows given texts, driven, then left with OK; what the window saved
// is read back.
#include "tests/editors/editor_fixture.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QTableView;

namespace editors_testing {

// A grid's texts: its model's rows, each its columns' edit texts.
using Texts = std::vector<QStringList>;
Texts textsOf(const QTableView& grid);

struct GridUnderTest {
    QTableView* grid;
    QPushButton* ok;
    QWidget* window;
    // The row (of the grid's model) of the first field its window's check refuses, -1 for a rule over
    // the whole table or another one; none when the check passes. Shows nothing. Empty where the texts
    // given pass by themselves.
    std::function<std::optional<std::pair<int, int>>()> refused;
};

// The rows OK saved, as the grid showed them and as they were saved: the table file's rows, or where
// the window keeps them in a file of another shape, as a window opened anew shows them.
struct Saved {
    Texts shown;
    Texts readBack;
};

struct Outcome {
    bool accepted = false;       // the window closed with OK
    std::optional<Saved> saved;  // with `accepted`
    QStringList errors;          // the error boxes shown
};

struct GridWindow {
    std::string name;
    // Opens the window over a new project, hands its grid to `drive` (which leaves the window by OK,
    // Cancel or Escape, or leaves it open), then reads back what was saved.
    std::function<Outcome(const std::function<void(GridUnderTest&)>& drive)> run;
};

// Every editor's grids and the scan window's start-address grid.
const std::vector<GridWindow>& gridWindows();
const GridWindow& gridWindow(const std::string& name);

} // namespace editors_testing
