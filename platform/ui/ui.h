// The UI runtime in one include: elements, the application object, the
// visual host and the panel socket.
#pragma once

#include "platform/ui/application.h"
#include "platform/ui/element.h"
#include "platform/ui/host.h"
#include "platform/ui/panel.h"
#include "platform/ui/render.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen_window.h"
