" Tab and Shift-Tab in a source: to the fields' first columns, with blanks, as on the page.

" Label, mnemonic, mode code, operand, free text.
let s:stops = [1, 10, 13, 18, 26]

" Takes the cursor (in Insert mode) from its column to the next field's first column, or
" the one before it backwards: blanks are added where the line ends before that column;
" past the last field nothing happens.
function! vessanto#Tab(backwards) abort
  let column = charcol('.')
  let line = getline('.')
  if a:backwards
    let before = filter(copy(s:stops), 'v:val < column')
    let target = empty(before) ? 1 : before[-1]
  else
    let after = filter(copy(s:stops), 'v:val > column')
    if empty(after)
      return
    endif
    let target = after[0]
  endif
  if target - 1 > strchars(line)
    call setline('.', line . repeat(' ', target - 1 - strchars(line)))
  endif
  call setcursorcharpos('.', target)
endfunction
