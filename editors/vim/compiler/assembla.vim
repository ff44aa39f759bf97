" :make runs assembla --check on the file and reads its findings, notes included.
if exists("current_compiler")
  finish
endif
let current_compiler = "assembla"

if exists(":CompilerSet") != 2
  command -nargs=* CompilerSet setlocal <args>
endif

" FILE:LINE:COLUMN: error|warning|note: MESSAGE [TAG]; the summary line is dropped.
CompilerSet makeprg=assembla\ --check\ %:S
CompilerSet errorformat=%f:%l:%c:\ %t%*[a-z]:\ %m,%-G%.%#
