// The switches to the memory pages: the save page's select pages, the level
// names, the recall customer page, the memory clearing pages and the memory
// menus. Each shows its page and prepares it through the page's own class.
//
// Threads: every switch runs on its caller's thread (the UI thread or the
// key-poll thread); page switches are serialised by ShowPage.
#pragma once

#include <memory>
#include <string_view>

class Customer;

void ShowMemoryMenu();  // 25
void ShowMemoryInfo();  // 29, its counts shown afterwards
// 28 for level 1-3 with its current caption.
void ShowChangeLevelname(int level, std::u16string_view caption);

// The save page's select pages, each shown first and then prepared for the
// customer (null: page 14 opens its add panel).
void ShowSelectCustomer(const std::shared_ptr<Customer>& customer);
void ShowSelectLocation(const std::shared_ptr<Customer>& customer);
void ShowSelectDepartment(const std::shared_ptr<Customer>& customer);
void ShowSaveComment(const std::shared_ptr<Customer>& customer);
void ShowRecallSelectCustomer(const std::shared_ptr<Customer>& customer);
// No switch: the save page (13) and the recall menu (17) refresh.
void RefreshSaveCustomerMenu();
void RefreshRecallMenu();  // also SharedPortUse = 2
// The button sound on the recall menu's long list (48) only.
void RecallMenuNavigationSound();

// 31, 32, 33 for the record.
void ShowClearLevel1(const std::shared_ptr<Customer>& record);
void ShowClearLevel2(const std::shared_ptr<Customer>& record);
void ShowClearLevel3(const std::shared_ptr<Customer>& record);
// 23 with the code (31, 32, 33 or 1009); the YesNoMeassageBox collapsed first.
void ShowClearConfirmation(int confirmCode, const std::shared_ptr<Customer>& record);
void RequestClearAllMemory();
void AskClearAllMemory();
// The YesNoMeassageBox (53) with the clear request, made visible.
void ShowClearRequest(int confirmCode, const std::shared_ptr<Customer>& record, int clearMode);

// Installs the clearing switches into the confirmation dialogs (the YES of a
// clear request). Start-up calls it once, after the shell's own switches;
// safe to call again.
void InstallMemoryNavigation();
