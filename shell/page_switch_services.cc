/*
 * Builds a full set of four service calls and installs it whole, so a repeated call simply
 * replaces the set installed before.
 */
#include "shell/page_switch_services.h"

#include "shell/pages.h"
#include "shell/usb_disks.h"
#include "shell/window_timers.h"

void InstallPageSwitchServices() {
  PageSwitchServices services;
  services.scanDevices = [] { ScanDevices(); };
  services.startPageTimer = [] { StartMeasurementPageTimer(); };
  services.stopPageTimer = [] { StopMeasurementPageTimer(); };
  services.redrawHost = [] { InvalidateHostWindow(); };
  SetPageSwitchServices(std::move(services));
}
