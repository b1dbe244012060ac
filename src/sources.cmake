# The sources of each room, listed once for both builds: the program's (src/CMakeLists.txt) and the
# native core's (tests/native), which builds the portable ones and answers the rest with its
# in-memory platform. Paths are from src/.

# The platform's own code that calls no system.
set(BREVLO_PLATFORM_OS_PORTABLE
  platform/os/clock.cpp
  platform/os/failure.cpp
  platform/os/file_changes.cpp
  platform/os/paths.cpp
  platform/os/patience.cpp
  platform/os/sha256.cpp
  platform/os/sha256_extensions.cpp
  platform/os/text.cpp
  platform/os/version_resource.cpp
)
# Over Win32: the native core has its own (tests/native/platform).
set(BREVLO_PLATFORM_OS_SYSTEM
  platform/os/application.cpp
  platform/os/companion.cpp
  platform/os/console.cpp
  platform/os/elevation.cpp
  platform/os/copy.cpp
  platform/os/failure_system.cpp
  platform/os/file_holders.cpp
  platform/os/files.cpp
  platform/os/folder_entries.cpp
  platform/os/held_folder.cpp
  platform/os/job_pipe.cpp
  platform/os/links.cpp
  platform/os/paths_system.cpp
  platform/os/process.cpp
  platform/os/program_lock.cpp
  platform/os/system_clock.cpp
  platform/os/shell.cpp
  platform/os/signature.cpp
  platform/os/system_library.cpp
  platform/os/text_system.cpp
  platform/os/waiting.cpp
)
set(BREVLO_PLATFORM_OS ${BREVLO_PLATFORM_OS_PORTABLE} ${BREVLO_PLATFORM_OS_SYSTEM})
set(BREVLO_PLATFORM_UI
  platform/ui/controls.cpp
  platform/ui/dir_list.cpp
  platform/ui/dpi.cpp
  platform/ui/drive_list.cpp
  platform/ui/file_list.cpp
  platform/ui/folder_reads.cpp
  platform/ui/form.cpp
  platform/ui/list_box.cpp
  platform/ui/message_box.cpp
  platform/ui/progress.cpp
  platform/ui/waits.cpp
  platform/ui/shell_launch.cpp
  platform/ui/window_text.cpp
)
set(BREVLO_PROBES
  probes/modNoCase.cpp
)
set(BREVLO_RULES
  apply/rules/checks.cpp
  apply/rules/name_checks.cpp
  apply/rules/name_rules.cpp
  apply/rules/program_image.cpp
  apply/rules/refusal.cpp
  apply/rules/selection.cpp
)
set(BREVLO_RECORDS
  apply/records/journal.cpp
  apply/records/operations.cpp
  apply/records/records.cpp
)
set(BREVLO_JOBS
  apply/jobs/crash_repair.cpp
  apply/jobs/earlier_plans.cpp
  apply/jobs/downgrade.cpp
  apply/jobs/history.cpp
  apply/jobs/job_frame.cpp
  apply/jobs/outcome.cpp
  apply/jobs/kinds.cpp
  apply/jobs/plan.cpp
  apply/jobs/upgrade.cpp
)
set(BREVLO_COMMAND_LINE_PORTABLE
  command_line/command_line.cpp
  command_line/json.cpp
)
# A job's child's result comes through the job's pipe, which the native core has none of.
set(BREVLO_COMMAND_LINE_SYSTEM
  command_line/child_result.cpp
)
set(BREVLO_COMMAND_LINE ${BREVLO_COMMAND_LINE_PORTABLE} ${BREVLO_COMMAND_LINE_SYSTEM})
set(BREVLO_WINDOW
  window/browsing.cpp
  window/extras.cpp
  window/frmUpgrade.cpp
  window/job_in_child.cpp
  window/layout.cpp
  window/mode_control.cpp
  window/selection.cpp
  window/startup.cpp
)
# What the native core builds, in the order of the rooms.
set(BREVLO_PORTABLE ${BREVLO_PLATFORM_OS_PORTABLE} ${BREVLO_PROBES} ${BREVLO_RULES} ${BREVLO_RECORDS} ${BREVLO_JOBS}
    ${BREVLO_COMMAND_LINE_PORTABLE})
