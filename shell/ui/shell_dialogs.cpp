#include "shell/ui/shell_dialogs.h"

#include "shell/ui/about_box.h"
#include "shell/ui/main_window.h"
#include "shell/ui/new_project.h"
#include "shell/ui/open_conf.h"

namespace shell {

void createShellDialogs(TFMekanoreFirmWare& main)
{
    auto* newProject = new TFNew_Project(main.state(), &main);
    main.setForm(Form::FNew_Project, newProject, [newProject] { newProject->Set_Lang(); });
    auto* openConf = new TFOpenConf(main.state(), &main);
    main.setForm(Form::FOpenConf, openConf, [openConf] { openConf->Set_Lang(); });
    // The about box has fixed texts.
    main.setForm(Form::FAbout, new TFAbout(main.state(), &main));
}

} // namespace shell
