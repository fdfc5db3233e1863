/*
 * Hands the main window one maker per dialog; nothing is constructed until a maker runs. Each
 * dialog gets the main window as its Qt parent.
 */
#include "shell/ui/shell_dialogs.h"

#include "shell/ui/about_box.h"
#include "shell/ui/main_window.h"
#include "shell/ui/new_project.h"
#include "shell/ui/open_conf.h"

namespace shell {

void createShellDialogs(TFMekanoreFirmWare& main)
{
    main.setForm(Form::FNew_Project, [&main] {
        auto* newProject = new TFNew_Project(main.state(), &main);
        // The relabelling function holds a plain pointer, valid as long as the dialog itself
        // lives.
        return FormWindow{newProject, [newProject] { newProject->Set_Lang(); }};
    });
    main.setForm(Form::FOpenConf, [&main] {
        auto* openConf = new TFOpenConf(main.state(), &main);
        return FormWindow{openConf, [openConf] { openConf->Set_Lang(); }};
    });
    // The about box has fixed texts.
    main.setForm(Form::FAbout, [&main] { return FormWindow{new TFAbout(main.state(), &main), {}}; });
}

} // namespace shell
