" assembla's sources: fixed columns, blanks for tabs, CR LF line ends, :make runs the check.
if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

" A tab counts as one column to the assembler: blanks for tabs, and Tab goes to the fields (below).
setlocal expandtab tabstop=8 shiftwidth=8 softtabstop=0 textwidth=0 nowrap
" The fields' first columns: mnemonic, mode, operand, free text, and past the 33 read.
setlocal colorcolumn=10,13,18,26,34

" The assembler ends a line at CR, so a file is written with CR LF. A file that came in
" with LF alone (or a new one) is written with CR LF; one read with CR LF ('dos') or CR
" alone ('mac') keeps its line ends. A buffer whose lines still hold their CR (when
" 'fileformats' lacks dos) is left as it is, since CR LF would then add a CR.
if &fileformat ==# 'unix' && search('\r$', 'nw') == 0
  setlocal fileformat=dos
endif

" A 1Ah after the last line end is the file's end mark: written back as it was read (vim
" keeps it only where the last line end is left as read too).
if exists('+endoffile') && &endoffile
  setlocal nofixendofline
endif

compiler assembla

let b:undo_ftplugin = "setlocal expandtab< tabstop< shiftwidth< softtabstop< textwidth<"
      \ . " wrap< colorcolumn< fileformat< makeprg< errorformat<"
let b:undo_ftplugin .= " | setlocal fixendofline<"

" Tab and Shift-Tab go to the fields' first columns with blanks, as the page's editor does.
inoremap <buffer> <Tab> <Cmd>call vessanto#Tab(0)<CR>
inoremap <buffer> <S-Tab> <Cmd>call vessanto#Tab(1)<CR>
let b:undo_ftplugin .= " | silent! iunmap <buffer> <Tab> | silent! iunmap <buffer> <S-Tab>"
