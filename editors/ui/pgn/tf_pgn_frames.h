#pragma once
// The PGN table windows of J1939 (TFReceiveJ1939, TFTransmitJ1939) and NMEA 2000 (TFReceiveNMEA,
// TFTransmitNMEA): one grid of 62 rows each, without copy, paste or CSV export.
#include "editors/pgn/pgn_tables.h"
#include "editors/ui/editor_dialog.h"

namespace editors::pgn {

class TFPgnFrames : public EditorDialog {
    Q_OBJECT
public:
    void FormShow() override;
    void Set_Lang() override { EditorDialog::Set_Lang(); }
    bool Controllo_Dati() { return !editor().check(); }
    // Row shifts of the window's only grid without a question; `app_SGA` names the grid (always 0).
    void Insert_Row(int Num_Row, int app_SGA) { editor().insertRow(app_SGA, Num_Row); }
    void Delete_Row(int Num_Row);

    PgnEditor& editor() const { return static_cast<PgnEditor&>(tableEditor()); }
    int budget() const { return editor().budget(); }

    EditorGrid* sga = nullptr;

protected:
    TFPgnFrames(state::AppState& state, PgnTable table, const char* name, EditorLayout layout, int clientWidth,
                QWidget* parent);

private:
    void FormCreate();
    int clientWidth_;
};

class TFReceiveJ1939 : public TFPgnFrames {
    Q_OBJECT
public:
    explicit TFReceiveJ1939(state::AppState& state, QWidget* parent = nullptr);
    int NUM_BYTE_IN() const { return budget(); }
};

class TFTransmitJ1939 : public TFPgnFrames {
    Q_OBJECT
public:
    explicit TFTransmitJ1939(state::AppState& state, QWidget* parent = nullptr);
    int NUM_BYTE_OUT() const { return budget(); }
};

class TFReceiveNMEA : public TFPgnFrames {
    Q_OBJECT
public:
    explicit TFReceiveNMEA(state::AppState& state, QWidget* parent = nullptr);
    int NUM_BYTE_IN() const { return budget(); }
};

class TFTransmitNMEA : public TFPgnFrames {
    Q_OBJECT
public:
    explicit TFTransmitNMEA(state::AppState& state, QWidget* parent = nullptr);
    int NUM_BYTE_OUT() const { return budget(); }
};

} // namespace editors::pgn
