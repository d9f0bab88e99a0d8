! Reads a B-spline filter file as the solver's Fortran runtime reads it, prints its header and
! the sum of the bit patterns of its entries, and writes it again to a second file.
!   filter_file_f <in> <out>
program filter_file_f
  implicit none
  character(len=256) :: fin, fout
  integer :: ityp, n, nnz, ios, j, k
  real, allocatable :: f(:, :), val(:)
  integer, allocatable :: ij(:)
  integer(8) :: total

  call get_command_argument(1, fin)
  call get_command_argument(2, fout)
  open (11, file=trim(fin), form='unformatted', status='old', action='read')
  read (11, iostat=ios) ityp
  if (ios == 0) read (11, iostat=ios) n
  if (ios == 0) read (11, iostat=ios) nnz
  if (ios /= 0) then
    print '(a)', 'header read failed'
    stop 1
  end if
  total = 0
  if (ityp == 1) then
    allocate (f(n, n))
    do j = 1, n
      read (11, iostat=ios) f(:, j)
      if (ios /= 0) then
        print '(a,i0)', 'column read failed at ', j
        stop 1
      end if
    end do
    total = sum(int(transfer(f, [0]), 8))
  else
    allocate (ij(2 * nnz), val(nnz))
    read (11, iostat=ios) ij
    if (ios == 0) read (11, iostat=ios) val
    if (ios /= 0) then
      print '(a)', 'sparse read failed'
      stop 1
    end if
    total = sum(int(ij, 8)) + sum(int(transfer(val, [0]), 8))
  end if
  read (11, iostat=ios) k
  print '(i0,1x,i0,1x,i0,1x,i0,1x,i0)', ityp, n, nnz, total, ios
  close (11)

  open (12, file=trim(fout), form='unformatted', status='replace', action='write')
  write (12) ityp
  write (12) n
  write (12) nnz
  if (ityp == 1) then
    do j = 1, n
      write (12) f(:, j)
    end do
  else
    write (12) ij
    write (12) val
  end if
  close (12)
end program filter_file_f
